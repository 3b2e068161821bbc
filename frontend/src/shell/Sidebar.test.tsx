import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { useUiStore } from '@/stores/ui';
import { Sidebar } from './Sidebar';

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
});
afterEach(() => {
  vi.restoreAllMocks();
  useUiStore.setState({ sidebarCollapsed: false });
});

/** Lays the entry list out as a box of `client` pixels over `content` pixels of entries, scrolled by `top`. */
function layOut(nav: HTMLElement, client: number, content: number, top: number) {
  Object.defineProperty(nav, 'clientHeight', { configurable: true, value: client });
  Object.defineProperty(nav, 'scrollHeight', { configurable: true, value: content });
  Object.defineProperty(nav, 'scrollTop', { configurable: true, writable: true, value: top });
  fireEvent.scroll(nav);
}

describe('Sidebar', () => {
  it('marks the edges beyond which entries are scrolled out of sight, and its markers scroll there', () => {
    render(<Sidebar />);
    const nav = screen.getByTestId('sidebar-nav');
    const cues = () => [screen.queryByTestId('sidebar-more-above') !== null, screen.queryByTestId('sidebar-more-below') !== null];
    layOut(nav, 300, 300, 0);
    expect(cues()).toEqual([false, false]);
    layOut(nav, 200, 340, 0);
    expect(cues()).toEqual([false, true]);
    expect(screen.getByTestId('sidebar-more-below').getAttribute('aria-label')).toBe('More entries below');
    layOut(nav, 200, 340, 70);
    expect(cues()).toEqual([true, true]);
    layOut(nav, 200, 340, 140);
    expect(cues()).toEqual([true, false]);

    const scrollBy = vi.fn();
    nav.scrollBy = scrollBy;
    act(() => screen.getByTestId('sidebar-more-above').click());
    expect(scrollBy).toHaveBeenCalledWith({ top: -160, behavior: 'smooth' });
  });

  it('collapsed, names each icon beside it, outside the scrolling list, while pointed at or reached by the keyboard', () => {
    useUiStore.setState({ sidebarCollapsed: true });
    // A label shows only beside a control in sight: each is given a place in the window.
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockReturnValue({ left: 10, top: 10, right: 50, bottom: 50, width: 40, height: 40, x: 10, y: 10 } as DOMRect);
    render(<Sidebar />);
    const nav = screen.getByTestId('sidebar-nav');
    const tip = () => screen.queryByTestId('tip');
    for (const [id, label] of [['nav-heatmap', 'Heatmap'], ['nav-settings', 'User'], ['toggle-language', 'Switch language']]) {
      const control = screen.getByTestId(id);
      fireEvent.pointerEnter(control);
      expect(tip()?.textContent).toBe(label);
      // Drawn over the page, not inside the list that scrolls (and so cuts what lies beside it).
      expect(nav.contains(tip())).toBe(false);
      fireEvent.pointerLeave(control);
      expect(tip()).toBeNull();
    }
    const control = screen.getByTestId('nav-focus');
    act(() => control.focus());
    expect(tip()?.textContent).toBe('Focus');
    // A press acts on the control: the label goes.
    fireEvent.pointerDown(control);
    expect(tip()).toBeNull();
    act(() => control.blur());
    expect(tip()).toBeNull();
    // A click focuses its button between the press and the release: no label for that.
    const clicked = screen.getByTestId('nav-goals');
    fireEvent.pointerDown(clicked);
    act(() => clicked.focus());
    fireEvent.pointerUp(clicked);
    expect(tip()).toBeNull();
  });
});
