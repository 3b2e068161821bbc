import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { Tip } from './tooltip';

// The page has no layout here: each box is where the test puts it, a control 40 px square by default.
const boxes = new Map<Element, { left: number; top: number }>();
beforeEach(() => {
  boxes.clear();
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const { left, top } = boxes.get(this) ?? { left: 10, top: 10 };
    const box = this.getAttribute('data-list') === null ? { width: 40, height: 40 } : { width: 60, height: 200 };
    return { left, top, right: left + box.width, bottom: top + box.height, width: box.width, height: box.height, x: left, y: top } as DOMRect;
  });
});
afterEach(() => vi.restoreAllMocks());

/** Two labelled controls in a list that cuts what overflows it, as the collapsed sidebar's entries are. */
function renderTwo() {
  render(
    <div data-list="" style={{ overflowY: 'auto' }}>
      <Tip label="Alpha">
        <button type="button" data-testid="a">A</button>
      </Tip>
      <Tip label="Beta">
        <button type="button" data-testid="b">B</button>
      </Tip>
    </div>,
  );
  return { a: screen.getByTestId('a'), b: screen.getByTestId('b') };
}
const tips = () => screen.queryAllByTestId('tip').map((t) => t.textContent);

describe('Tip', () => {
  it('shows one label at a time, that of the latest act, pointer or keyboard', () => {
    const { a, b } = renderTwo();
    act(() => a.focus());
    expect(tips()).toEqual(['Alpha']);
    fireEvent.pointerEnter(b);
    expect(tips()).toEqual(['Beta']);
    act(() => a.blur());
    expect(tips()).toEqual(['Beta']);
    act(() => a.focus());
    expect(tips()).toEqual(['Alpha']);
    // The pointer leaving the other control does not take this label.
    fireEvent.pointerLeave(b);
    expect(tips()).toEqual(['Alpha']);
    // The keyboard's label stays while the pointer passes over its own control.
    fireEvent.pointerEnter(a);
    fireEvent.pointerLeave(a);
    expect(tips()).toEqual(['Alpha']);
    act(() => a.blur());
    expect(tips()).toEqual([]);
  });

  it('a press puts the label away, and once let go, on the control or beside it, the next act shows one again', () => {
    const { a } = renderTwo();
    for (const letGo of [a, document.body]) {
      fireEvent.pointerEnter(a);
      fireEvent.pointerDown(a);
      // The press focuses its button: no label for that.
      act(() => a.focus());
      expect(tips()).toEqual([]);
      fireEvent.pointerUp(letGo);
      fireEvent.pointerLeave(a);
      act(() => a.blur());
      act(() => a.focus());
      expect(tips()).toEqual(['Alpha']);
      act(() => a.blur());
    }
  });

  it('Escape puts the label away and leaves the focus where it is', () => {
    const { a, b } = renderTwo();
    act(() => a.focus());
    fireEvent.keyDown(a, { key: 'Escape' });
    expect(tips()).toEqual([]);
    expect(document.activeElement).toBe(a);
    // A label the pointer shows, with the focus elsewhere.
    fireEvent.pointerEnter(b);
    expect(tips()).toEqual(['Beta']);
    fireEvent.keyDown(a, { key: 'Escape' });
    expect(tips()).toEqual([]);
    // Other keys leave it.
    act(() => b.focus());
    fireEvent.keyDown(b, { key: 'Shift' });
    expect(tips()).toEqual(['Beta']);
  });

  it('goes when its control is scrolled or pushed out of sight, and is placed anew while it is in sight', () => {
    const { a, b } = renderTwo();
    const list = a.closest('[data-list]')!;
    act(() => a.focus());
    // Scrolled up by half its height: its middle is still in sight, and the label follows it.
    boxes.set(a.parentElement!, { left: 10, top: -10 });
    fireEvent.scroll(list);
    expect(screen.getByTestId('tip').style.top).toBe('10px');
    boxes.set(a.parentElement!, { left: 10, top: -11 });
    fireEvent.scroll(list);
    expect(tips()).toEqual([]);
    expect(document.activeElement).toBe(a);

    // Below the window once it is made lower.
    fireEvent.pointerEnter(b);
    expect(tips()).toEqual(['Beta']);
    boxes.set(b.parentElement!, { left: 10, top: window.innerHeight - 10 });
    fireEvent(window, new Event('resize'));
    expect(tips()).toEqual([]);
  });
});
