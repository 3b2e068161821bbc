import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { Modal } from './overlay';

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
});
