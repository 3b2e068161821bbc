import { useEffect, useRef, type RefObject } from 'react';

const FOCUSABLE = [
  'a[href]', 'button:not([disabled])', 'input:not([disabled]):not([type=hidden])', 'select:not([disabled])',
  'textarea:not([disabled])', '[tabindex]', '[contenteditable=""]', '[contenteditable="true"]',
].join(',');

/**
 * The elements Tab can reach, in order: a roving item taken out of the order
 * (tabindex -1), a control inside something hidden, inert or not drawn, is not
 * one of them, whatever its kind.
 */
function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) =>
      el.tabIndex >= 0 &&
      !el.closest('[hidden], [inert], fieldset[disabled]') &&
      (typeof el.checkVisibility !== 'function' || el.checkVisibility({ checkVisibilityCSS: true, visibilityProperty: true })),
  );
}

/**
 * Whether a key press is Tab. Some engines name Shift+Tab "Unidentified" (the
 * key's symbol is then the left tab of the X keyboard), so the physical key
 * and its legacy code count as well.
 */
export function isTabKey(e: Pick<KeyboardEvent, 'key' | 'code' | 'keyCode'>): boolean {
  return e.key === 'Tab' || e.code === 'Tab' || e.keyCode === 9;
}

/**
 * Where the focus goes when a dialog closes and the place it came from is
 * gone (or was nowhere): the view's area, so that the next Tab starts there
 * rather than at the top of the page.
 */
function focusMainArea(): void {
  const main = document.querySelector<HTMLElement>('main');
  if (!main) return;
  if (!main.hasAttribute('tabindex')) main.setAttribute('tabindex', '-1');
  main.focus({ preventScroll: true });
}

/**
 * Keeps the keyboard inside a modal dialog while it is shown: focus moves into
 * it when it opens (to its first field, else its first control), Tab and
 * Shift+Tab cycle through its controls only, Escape calls `onEscape` when one
 * is given, and focus returns to where it was once the dialog is gone (to
 * the view's area when that place is gone too). A dialog that stays mounted
 * while hidden passes whether it is `shown`.
 */
export function useDialogFocus(ref: RefObject<HTMLElement | null>, onEscape?: () => void, shown = true): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useEffect(() => {
    const root = ref.current;
    if (!shown || !root) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!root.contains(document.activeElement)) {
      const all = focusables(root);
      const first = all.find((el) => el.matches('input, select, textarea')) ?? all[0];
      if (first) first.focus();
      else {
        if (!root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
        root.focus();
      }
    }
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && escape.current) {
        e.stopPropagation();
        escape.current();
        return;
      }
      if (!isTabKey(e) || e.altKey || e.ctrlKey || e.metaKey) return;
      const all = focusables(root);
      if (all.length === 0) {
        e.preventDefault();
        return;
      }
      const first = all[0];
      const last = all[all.length - 1];
      const at = document.activeElement;
      if (e.shiftKey && (at === first || !root.contains(at))) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && (at === last || !root.contains(at))) {
        e.preventDefault();
        first.focus();
      }
    };
    root.addEventListener('keydown', onKey);
    return () => {
      root.removeEventListener('keydown', onKey);
      if (before && before !== document.body && before.isConnected) before.focus();
      else if (!document.activeElement || document.activeElement === document.body) focusMainArea();
    };
  }, [ref, shown]);
}
