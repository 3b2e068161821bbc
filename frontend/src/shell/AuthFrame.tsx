import type { ReactNode } from 'react';
import { Languages } from 'lucide-react';
import { supportedLanguages } from '@/i18n';
import { useUiStore } from '@/stores/ui';

/** Full-window backdrop of the sign-in screens, with the language switch in the corner. */
export function AuthFrame({ children }: { children: ReactNode }) {
  const language = useUiStore((s) => s.language);
  const setLanguage = useUiStore((s) => s.setLanguage);
  const index = supportedLanguages.findIndex((l) => l.code === language);
  const current = supportedLanguages[index] ?? supportedLanguages[0];
  const next = supportedLanguages[(index + 1) % supportedLanguages.length];
  return (
    <div className="relative flex min-h-screen w-full items-center justify-center overflow-hidden bg-background px-4">
      <div className="pointer-events-none absolute -right-24 -top-24 h-80 w-80 rounded-full bg-primary/20 blur-3xl" />
      <div className="pointer-events-none absolute -left-24 bottom-0 h-72 w-72 rounded-full bg-accent/20 blur-3xl" />
      <button
        type="button"
        data-testid="auth-language"
        onClick={() => setLanguage(next.code)}
        className="absolute right-4 top-4 inline-flex items-center gap-1.5 rounded-full border border-border/60 bg-card/60 px-3 py-1.5 text-xs text-muted-foreground hover:text-foreground"
      >
        <Languages className="h-3.5 w-3.5" />
        {current.nativeName}
      </button>
      <div className="relative z-10 w-full">{children}</div>
    </div>
  );
}
