import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { useDialogFocus } from './dialogFocus';
import { Modal } from './overlay';
import '@/i18n';
import { LegalDocumentDialog } from '@/account/LegalDocumentDialog';

describe('Modal', () => {
  it('closes on a click of the backdrop, on Escape and by its button, but not for a press that starts in the panel', () => {
    const onClose = vi.fn();
    render(
      <Modal onClose={onClose} testId="panel">
        <input data-testid="field" />
      </Modal>,
    );
    const backdrop = screen.getByRole('dialog');
    // Selecting text in the field and letting go over the backdrop.
    fireEvent.mouseDown(screen.getByTestId('field'));
    fireEvent.click(backdrop);
    fireEvent.mouseDown(screen.getByTestId('panel'));
    fireEvent.click(screen.getByTestId('panel'));
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByTestId('modal-close'));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it('takes focus when it opens, keeps Tab inside and gives focus back when it closes', () => {
    function Opener() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button type="button" data-testid="opener" onClick={() => setOpen(true)}>open</button>
          {open && (
            <Modal onClose={() => setOpen(false)}>
              <input data-testid="first" />
              <button type="button" data-testid="last">ok</button>
            </Modal>
          )}
        </>
      );
    }
    render(<Opener />);
    const opener = screen.getByTestId('opener');
    opener.focus();
    fireEvent.click(opener);
    expect(document.activeElement).toBe(screen.getByTestId('first'));
    screen.getByTestId('last').focus();
    fireEvent.keyDown(screen.getByTestId('last'), { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByTestId('modal-close'));
    fireEvent.keyDown(screen.getByTestId('modal-close'), { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(screen.getByTestId('last'));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

describe('Modal focus trap', () => {
  // A roving group whose unselected item is out of the tab order comes first, as in the full-screen timeline.
  function Trap() {
    const box = useRef<HTMLDivElement>(null);
    useDialogFocus(box);
    return (
      <div ref={box} role="dialog">
        <button type="button" tabIndex={-1} data-testid="roving-off">5 min</button>
        <button type="button" tabIndex={0} data-testid="roving-on">30 min</button>
        <button type="button" data-testid="last">close</button>
      </div>
    );
  }
  function renderTrap() {
    render(<Trap />);
    return { on: screen.getByTestId('roving-on'), close: screen.getByTestId('last') };
  }

  it.each([
    ['Tab', { key: 'Tab', code: 'Tab', shiftKey: true }],
    // WebKitGTK on X11: Shift+Tab is the left tab keysym, which it names "Unidentified".
    ['Unidentified with the Tab code', { key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }],
  ])('wraps Shift+Tab from the first control that takes the focus (%s) to the last', (_name, init) => {
    const { on, close } = renderTrap();
    on.focus();
    fireEvent.keyDown(on, init);
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(close, { ...init, shiftKey: false });
    expect(document.activeElement).toBe(on);
  });
});

describe('Modal whose opener is gone', () => {
  it('leaves the focus on the view area, not on the page', () => {
    function Page() {
      const [open, setOpen] = useState(true);
      return (
        <main>
          <p>view</p>
          {open && (
            <Modal onClose={() => setOpen(false)}>
              <button type="button">ok</button>
            </Modal>
          )}
        </main>
      );
    }
    // Opened with the focus nowhere, as when an event opens it.
    (document.activeElement as HTMLElement | null)?.blur();
    render(<Page />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('main'));
    expect(screen.getByRole('main').getAttribute('tabindex')).toBe('-1');
  });
});

describe('LegalDocumentDialog', () => {
  it('takes focus and closes on Escape', () => {
    const onClose = vi.fn();
    const doc = { title: 'Terms', updatedAt: '2026-01-01', sections: [{ title: 'One', paragraphs: ['Text'] }] };
    render(<LegalDocumentDialog open document={doc} onClose={onClose} />);
    expect(document.activeElement).toBe(screen.getByTestId('legal-close'));
    // The text scrolls by itself: the keyboard reaches it to scroll it.
    const text = screen.getByRole('region', { name: 'Terms' });
    expect(text.tabIndex).toBe(0);
    fireEvent.keyDown(screen.getByTestId('legal-close'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
