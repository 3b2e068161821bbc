import { useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useDialogFocus } from '@/components/ui/dialogFocus';
import type { LegalDocument } from './legalDocuments';

interface Props {
  open: boolean;
  document: LegalDocument;
  onClose: () => void;
}

/** One legal document over the whole window; its close button and Escape close it. */
export function LegalDocumentDialog({ open, document, onClose }: Props) {
  const { t } = useTranslation();
  const layer = useRef<HTMLDivElement>(null);
  useDialogFocus(layer, onClose, open);
  if (!open) return null;
  return (
    <div ref={layer} data-testid="legal-dialog" className="fixed inset-0 z-50 flex items-center justify-center bg-black/45 p-4 backdrop-blur-sm">
      <div role="dialog" aria-modal="true" aria-labelledby="legal-dialog-title" className="surface-raised w-full max-w-[48rem] p-6">
        <div className="mb-4 flex items-start justify-between gap-4">
          <div>
            <h2 id="legal-dialog-title" className="text-lg font-semibold">{document.title}</h2>
            <p className="text-xs text-muted-foreground">{t('legal.updatedAt', { date: document.updatedAt })}</p>
          </div>
          <button
            type="button"
            data-testid="legal-close"
            onClick={onClose}
            className="rounded-lg border border-border px-3 py-1 text-xs hover:bg-muted/50"
          >
            {t('legal.close')}
          </button>
        </div>
        {/* The text scrolls on its own: it takes the focus so that the keyboard can scroll it. */}
        <div
          className="h-[60vh] space-y-5 overflow-y-auto rounded-lg pr-2 focus-visible:outline-2 focus-visible:outline-ring"
          tabIndex={0}
          role="region"
          aria-labelledby="legal-dialog-title"
          data-testid="legal-text"
        >
          {document.sections.map((section) => (
            <section key={section.title} className="space-y-2">
              <h3 className="text-sm font-semibold">{section.title}</h3>
              {section.paragraphs.map((p, i) => (
                <p key={i} className="text-sm text-muted-foreground">
                  {p}
                </p>
              ))}
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
