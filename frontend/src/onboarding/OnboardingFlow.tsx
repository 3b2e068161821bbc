import { useEffect, useRef, useState } from 'react';
import { AlertTriangle, Check, Languages, Loader2, ShieldCheck, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { isTabKey } from '@/components/ui/dialogFocus';
import { rovingKeyDown } from '@/components/ui/roving';
import { supportedLanguages } from '@/i18n';
import { invoke } from '@/lib/bridge';
import { cn } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';

export const ROLES = ['student', 'developer', 'designer', 'manager', 'freelancer', 'other'] as const;
export const PURPOSES = ['work', 'study', 'personal', 'team'] as const;
export const COUNTRIES: readonly [string, string][] = [
  ['CN', '中国'], ['US', 'United States'], ['JP', '日本'], ['KR', '한국'], ['TW', '台灣'], ['HK', '香港'],
  ['SG', 'Singapore'], ['GB', 'United Kingdom'], ['DE', 'Deutschland'], ['FR', 'France'], ['CA', 'Canada'],
  ['AU', 'Australia'], ['IN', 'India'], ['BR', 'Brasil'], ['RU', 'Россия'], ['NL', 'Nederland'], ['SE', 'Sverige'],
  ['NO', 'Norge'], ['DK', 'Danmark'], ['FI', 'Suomi'], ['PL', 'Polska'], ['IT', 'Italia'], ['ES', 'España'],
  ['MX', 'México'], ['AR', 'Argentina'], ['ID', 'Indonesia'], ['MY', 'Malaysia'], ['TH', 'Thailand'],
  ['VN', 'Việt Nam'], ['PH', 'Philippines'], ['OTHER', 'Other / 其他'],
];

const GRANTED_EXIT_MS = 800;
const SETTINGS_RECHECK_MS = 1500;

const MENU_CLOSE_MS = 150;
const MENU_ID = 'onboarding-language-menu';

function LanguageMenu() {
  const { t } = useTranslation();
  const language = useUiStore((s) => s.language);
  const setLanguage = useUiStore((s) => s.setLanguage);
  const [open, setOpen] = useState(false);
  // Which item takes the focus once the menu is drawn: the current language, or an end of the list.
  const [focusOnOpen, setFocusOnOpen] = useState<'current' | 'first' | 'last'>('current');
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const closeTimer = useRef<number | null>(null);
  const current = supportedLanguages.find((l) => l.code === language) ?? supportedLanguages[0];
  const label = t('onboarding.languageSwitcher');

  const cancelClose = () => {
    if (closeTimer.current !== null) window.clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };
  useEffect(() => cancelClose, []);

  useEffect(() => {
    if (!open || !menu.current) return;
    const items = Array.from(menu.current.querySelectorAll<HTMLElement>('[role=menuitemradio]'));
    const index = focusOnOpen === 'first' ? 0 : focusOnOpen === 'last' ? items.length - 1 : Math.max(0, items.findIndex((el) => el.getAttribute('aria-checked') === 'true'));
    items[index]?.focus();
  }, [open, focusOnOpen]);

  const show = (where: 'current' | 'first' | 'last') => {
    cancelClose();
    setFocusOnOpen(where);
    setOpen(true);
  };
  // Closing from inside the menu hands the focus back to the button, so that it never falls to the page.
  const closeToButton = () => {
    cancelClose();
    setOpen(false);
    button.current?.focus();
  };
  const choose = (code: (typeof supportedLanguages)[number]['code']) => {
    setLanguage(code);
    closeToButton();
  };

  return (
    <div
      className="absolute right-4 top-4 z-10"
      // The menu stays open while the focus moves between the button and its items.
      onFocus={cancelClose}
      onBlur={(e) => {
        if (e.currentTarget.contains(e.relatedTarget as Node | null)) return;
        cancelClose();
        closeTimer.current = window.setTimeout(() => setOpen(false), MENU_CLOSE_MS);
      }}
    >
      <button
        ref={button}
        type="button"
        title={label}
        // The name starts with the visible language name, so that speech input can say what it sees.
        aria-label={`${current.nativeName}, ${label}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? MENU_ID : undefined}
        data-testid="onboarding-language"
        onClick={() => (open ? setOpen(false) : show('current'))}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            e.preventDefault();
            show(e.key === 'ArrowDown' ? 'first' : 'last');
          } else if (e.key === 'Escape' && open) {
            e.preventDefault();
            setOpen(false);
          }
        }}
        className="inline-flex items-center gap-1.5 rounded-full border border-border/60 bg-card/60 px-3 py-1.5 text-xs"
      >
        <Languages className="h-3.5 w-3.5" aria-hidden="true" />
        {current.nativeName}
      </button>
      {open && (
        <div
          ref={menu}
          id={MENU_ID}
          role="menu"
          aria-label={label}
          data-testid="onboarding-language-menu"
          className="surface-raised absolute right-0 mt-2 w-40 p-1"
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.preventDefault();
              closeToButton();
            } else if (isTabKey(e)) {
              // Tab leaves the menu from the button's place in the page, not from the item's.
              cancelClose();
              setOpen(false);
              button.current?.focus();
            } else {
              rovingKeyDown(e, '[role=menuitemradio]', 'vertical');
            }
          }}
        >
          {supportedLanguages.map((l) => (
            <button
              key={l.code}
              type="button"
              role="menuitemradio"
              aria-checked={l.code === language}
              tabIndex={-1}
              lang={l.code}
              data-testid={`onboarding-language-${l.code}`}
              // Chosen on the press, before the focus could move anywhere; Enter and Space click.
              onMouseDown={(e) => {
                e.preventDefault();
                choose(l.code);
              }}
              onClick={() => choose(l.code)}
              className={cn(
                'flex w-full items-center justify-between rounded-lg px-3 py-1.5 text-left text-sm hover:bg-muted/60 focus-visible:bg-muted/60',
                l.code === language && 'text-primary',
              )}
            >
              {l.nativeName}
              {l.code === language && <Check className="h-3.5 w-3.5" aria-hidden="true" />}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

const primaryButton =
  'w-full rounded-xl bg-primary px-4 py-2.5 text-sm font-medium text-primary-foreground disabled:cursor-not-allowed disabled:opacity-50';
const outlineButton =
  'flex w-full items-center justify-center gap-2 rounded-xl border border-border px-4 py-2.5 text-sm disabled:cursor-not-allowed disabled:opacity-50';

export function OnboardingFlow({ onComplete }: { onComplete: () => void }) {
  const { t } = useTranslation();
  const [step, setStep] = useState(1);
  const [role, setRole] = useState('');
  const [country, setCountry] = useState('');
  const [purpose, setPurpose] = useState('');
  const [granted, setGranted] = useState(false);
  const [denied, setDenied] = useState(false);
  const [checking, setChecking] = useState(false);
  const [authorizing, setAuthorizing] = useState(false);
  const [authorizeFailed, setAuthorizeFailed] = useState(false);
  const [nothingToOpen, setNothingToOpen] = useState(false);
  const completed = useRef(false);
  const timers = useRef<number[]>([]);

  useEffect(() => () => timers.current.forEach((id) => window.clearTimeout(id)), []);

  // The button that moved on is gone with its step: the keyboard starts the
  // next step at its title, which a screen reader reads out.
  const stepBox = useRef<HTMLDivElement>(null);
  const shownStep = useRef(step);
  useEffect(() => {
    if (shownStep.current === step) return;
    shownStep.current = step;
    stepBox.current?.querySelector<HTMLElement>('h1')?.focus();
  }, [step]);

  const complete = async () => {
    if (completed.current) return;
    completed.current = true;
    await invoke('set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() }).catch(() => {});
    onComplete();
  };

  const check = async () => {
    setChecking(true);
    setDenied(false);
    try {
      const status = await invoke<{ accessibility?: boolean }>('check_permissions');
      if (status?.accessibility === true) {
        setGranted(true);
        setDenied(false);
        timers.current.push(window.setTimeout(() => void complete(), GRANTED_EXIT_MS));
      } else {
        setDenied(true);
      }
    } catch {
      setDenied(true);
    } finally {
      setChecking(false);
    }
  };

  // A desktop without a settings program has nothing to open: the step says
  // so instead of waiting for a window that never comes.
  const openSettings = async () => {
    const opened = await invoke<boolean>('open_permission_settings').catch(() => false);
    setNothingToOpen(opened !== true);
    if (opened === true) timers.current.push(window.setTimeout(() => void check(), SETTINGS_RECHECK_MS));
  };

  // Turns on the desktop's accessibility support (so browser addresses can be
  // read), then checks like "Already granted, continue".
  const authorize = async () => {
    setAuthorizing(true);
    setAuthorizeFailed(false);
    const ok = await invoke<boolean>('request_accessibility_permission').catch(() => false);
    setAuthorizing(false);
    if (ok === false) {
      setAuthorizeFailed(true);
      return;
    }
    await check();
  };

  const saveProfile = async () => {
    const value = JSON.stringify({ role, country, purpose });
    await invoke('set_kv_setting', { key: 'user_profile', value }).catch(() => {});
    setStep(3);
  };

  const choice = (selected: boolean) =>
    cn(
      'rounded-xl border px-3 py-2 text-sm transition-colors',
      selected ? 'border-primary bg-primary/10 text-foreground' : 'border-border/60 text-muted-foreground hover:bg-muted/40',
    );

  return (
    <div data-testid="onboarding" className="fixed inset-0 z-40 flex items-center justify-center overflow-y-auto bg-background p-6">
      <div className="pointer-events-none absolute left-1/2 top-1/4 h-96 w-96 -translate-x-1/2 rounded-full bg-primary/15 blur-3xl" />
      <LanguageMenu />
      <div ref={stepBox} className="relative flex w-full max-w-md flex-col gap-6">
        <div className="flex justify-center gap-2">
          {[1, 2, 3].map((n) => (
            <div
              key={n}
              className={cn(
                'h-1.5 rounded-full transition-all duration-300',
                n === step ? 'w-8 bg-primary' : n < step ? 'w-4 bg-primary/70' : 'w-4 bg-muted-foreground/70',
              )}
            />
          ))}
        </div>

        {step === 1 && (
          <div className="flex flex-col items-center gap-4 text-center" data-testid="onboarding-step-1">
            <div className="flex h-16 w-16 items-center justify-center rounded-2xl bg-primary/15 text-primary">
              <Zap className="h-8 w-8" />
            </div>
            <h1 tabIndex={-1} className="text-2xl font-semibold outline-none">{t('onboarding.welcomeTitle')}</h1>
            <p className="text-primary">{t('onboarding.welcomeSubtitle')}</p>
            <p className="text-sm text-muted-foreground">{t('onboarding.welcomeDesc')}</p>
            <button type="button" className={primaryButton} onClick={() => setStep(2)}>
              {t('onboarding.getStarted')}
            </button>
          </div>
        )}

        {step === 2 && (
          <div className="flex flex-col gap-4" data-testid="onboarding-step-2">
            <div className="text-center">
              <h1 tabIndex={-1} className="text-xl font-semibold outline-none">{t('onboarding.profile.title')}</h1>
              <p className="text-sm text-muted-foreground">{t('onboarding.profile.subtitle')}</p>
            </div>
            <div className="flex flex-col gap-2">
              <span className="text-sm font-medium">{t('onboarding.profile.roleLabel')}</span>
              <div className="grid grid-cols-3 gap-2">
                {ROLES.map((r) => (
                  <button key={r} type="button" data-testid={`role-${r}`} aria-pressed={role === r} className={choice(role === r)} onClick={() => setRole(r)}>
                    {t(`onboarding.profile.roles.${r}`)}
                  </button>
                ))}
              </div>
            </div>
            <label className="flex flex-col gap-2 text-sm font-medium">
              {t('onboarding.profile.countryLabel')}
              <select
                data-testid="country"
                value={country}
                onChange={(e) => setCountry(e.target.value)}
                className="rounded-xl border border-border/60 bg-card px-3 py-2 font-normal"
              >
                <option value="" disabled>
                  {t('onboarding.profile.countryPlaceholder')}
                </option>
                {COUNTRIES.map(([code, name]) => (
                  <option key={code} value={code}>
                    {name}
                  </option>
                ))}
              </select>
            </label>
            <div className="flex flex-col gap-2">
              <span className="text-sm font-medium">{t('onboarding.profile.purposeLabel')}</span>
              <div className="grid grid-cols-2 gap-2">
                {PURPOSES.map((p) => (
                  <button key={p} type="button" data-testid={`purpose-${p}`} aria-pressed={purpose === p} className={choice(purpose === p)} onClick={() => setPurpose(p)}>
                    {t(`onboarding.profile.purposes.${p}`)}
                  </button>
                ))}
              </div>
            </div>
            <button type="button" className={primaryButton} disabled={!role || !country || !purpose} onClick={() => void saveProfile()}>
              {t('onboarding.profile.continueBtn')}
            </button>
          </div>
        )}

        {step === 3 && (
          <div className="flex flex-col items-center gap-4 text-center" data-testid="onboarding-step-3">
            <div
              className={cn(
                'flex h-16 w-16 items-center justify-center rounded-2xl',
                granted ? 'bg-green-500/15 text-green-500' : 'bg-primary/15 text-primary',
              )}
            >
              {granted ? <Check className="h-8 w-8" /> : <ShieldCheck className="h-8 w-8" />}
            </div>
            <h1 tabIndex={-1} className="text-xl font-semibold outline-none">{granted ? t('onboarding.permissionGranted') : t('onboarding.permissionTitle')}</h1>
            {!granted && (
              <>
                <p className="text-sm text-muted-foreground">{t('onboarding.permissionDesc')}</p>
                <p className="text-sm text-muted-foreground">{t('onboarding.addressReadingDesc')}</p>
                <p className="text-xs text-muted-foreground">{t('onboarding.permissionPrivacy')}</p>
                {denied && (
                  <div className="flex items-start gap-2 rounded-xl border border-destructive/40 bg-destructive/10 p-3 text-left text-xs text-red-800 dark:text-red-300">
                    <AlertTriangle className="h-4 w-4 shrink-0" />
                    {t('onboarding.permissionDenied')}
                  </div>
                )}
                {(authorizeFailed || nothingToOpen) && (
                  // An alert, so that the note is read out when it appears or changes.
                  <div role="alert" data-testid="onboarding-permission-note" className="flex items-start gap-2 rounded-xl border border-amber-500/40 bg-amber-500/10 p-3 text-left text-xs">
                    <AlertTriangle className="h-4 w-4 shrink-0 text-amber-500" aria-hidden="true" />
                    <span>
                      {authorizeFailed && nothingToOpen
                        ? t('onboarding.neitherWorked')
                        : authorizeFailed
                          ? t('onboarding.authorizeFailed')
                          : t('onboarding.noSettingsProgram')}
                    </span>
                  </div>
                )}
              </>
            )}
            <button
              type="button"
              data-testid="onboarding-authorize"
              className={primaryButton}
              disabled={granted || authorizing || checking}
              onClick={() => void authorize()}
            >
              {t('onboarding.authorize')}
            </button>
            <button type="button" data-testid="onboarding-open-settings" className={outlineButton} disabled={granted} onClick={() => void openSettings()}>
              {t('onboarding.openSettings')}
            </button>
            <button type="button" data-testid="onboarding-already-granted" className={outlineButton} disabled={checking || granted} onClick={() => void check()}>
              {checking ? (
                <>
                  <Loader2 className="h-4 w-4 animate-spin" />
                  {t('onboarding.checking')}
                </>
              ) : (
                t('onboarding.alreadyGranted')
              )}
            </button>
            {!granted && (
              <button type="button" className="text-xs text-muted-foreground hover:underline" onClick={() => void complete()}>
                {t('onboarding.skipPermission')}
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
