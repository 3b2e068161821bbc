import { useEffect, useRef, type HTMLAttributes, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/lib/utils';
import { useDialogFocus } from './dialogFocus';

/**
 * A modal over a dimmed backdrop; Escape and a click on the backdrop close it.
 * A press that starts inside the panel (selecting text in a field, say) and is
 * released over the backdrop does not count as a click on the backdrop.
 */
export function Modal({ onClose, children, className, testId }: { onClose: () => void; children: ReactNode; className?: string; testId?: string }) {
  const { t } = useTranslation();
  const pressedBackdrop = useRef(false);
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);
  return (
    <div
      ref={dialog}
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm"
      role="dialog"
      aria-modal="true"
      onMouseDown={(e) => {
        pressedBackdrop.current = e.target === e.currentTarget;
      }}
      onClick={(e) => {
        if (pressedBackdrop.current && e.target === e.currentTarget) onClose();
        pressedBackdrop.current = false;
      }}
    >
      <div className={cn('surface-raised relative max-h-[90vh] w-full max-w-md overflow-y-auto p-6', className)} data-testid={testId}>
        <button type="button" onClick={onClose} className="absolute right-3 top-3 rounded-lg p-1.5 text-muted-foreground hover:bg-muted" aria-label={t('common.close')} data-testid="modal-close">
          <X className="h-4 w-4" />
        </button>
        {children}
      </div>
    </div>
  );
}

/**
 * A full-window layer for a celebration, fading in while `visible` and out
 * otherwise (it lets clicks through while faded). A click on the layer closes
 * it; clicks on the content do not.
 */
export function CelebrationOverlay({
  visible, onClose, className, contentClassName, contentTestId, children, ...rest
}: {
  visible: boolean;
  onClose: () => void;
  className?: string;
  contentClassName?: string;
  contentTestId?: string;
  children: ReactNode;
} & Omit<HTMLAttributes<HTMLDivElement>, 'className' | 'children' | 'onClick'>) {
  return (
    <div
      {...rest}
      className={cn(
        'fixed inset-0 flex items-center justify-center p-4 transition-opacity duration-300',
        className,
        visible ? 'opacity-100' : 'pointer-events-none opacity-0',
      )}
      onClick={onClose}
    >
      <div className={contentClassName} data-testid={contentTestId} onClick={(e) => e.stopPropagation()}>
        {children}
      </div>
    </div>
  );
}

/** A bar of `value` percent; `label` names what it measures for assistive technology. */
export function ProgressBar({ value, label, className }: { value?: number | null; label: string; className?: string }) {
  const width = value == null || Number.isNaN(value) ? 0 : Math.min(100, Math.max(0, value));
  return (
    <div
      className={cn('h-2 w-full overflow-hidden rounded-full bg-muted', className)}
      role="progressbar"
      aria-label={label}
      aria-valuenow={width}
      aria-valuemin={0}
      aria-valuemax={100}
    >
      <div className="h-full rounded-full bg-primary transition-[width] duration-500" style={{ width: `${width}%` }} />
    </div>
  );
}
