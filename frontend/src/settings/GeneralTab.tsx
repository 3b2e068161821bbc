import { Check, Languages, Moon, Palette, Plus, Sun } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { supportedLanguages } from '@/i18n';
import { hexToHsl, hslToHex } from '@/lib/color';
import { cn } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { THEME_COLOR_SETS } from '@/shell/themeColors';
import { SettingsCard } from './parts';

const FLAGS: Record<string, string> = { 'zh-CN': '🇨🇳', 'en-US': '🇺🇸' };

const chosen = (on: boolean) => (on ? 'border-primary ring-2 ring-primary/40' : 'border-border/60');

export function GeneralTab() {
  const { t } = useTranslation();
  const s = useUiStore();
  return (
    <div className="flex flex-col gap-4" data-testid="settings-tab-general">
      <SettingsCard icon={Languages} title={t('settings.general.language.title')} description={t('settings.general.language.description')}>
        <div className="grid grid-cols-2 gap-3">
          {supportedLanguages.map((l) => (
            <button
              key={l.code}
              type="button"
              data-testid={`language-${l.code}`}
              aria-pressed={s.language === l.code}
              onClick={() => s.setLanguage(l.code)}
              className={cn('relative flex items-center gap-3 rounded-xl border p-3 text-left', chosen(s.language === l.code))}
            >
              <span className="text-2xl">{FLAGS[l.code]}</span>
              <span className="flex flex-col">
                <span className="font-medium" lang={l.code}>{l.nativeName}</span>
                <span className="text-xs text-muted-foreground">{l.name}</span>
              </span>
              {s.language === l.code && <Check className="absolute right-3 top-3 h-4 w-4 text-primary" />}
            </button>
          ))}
        </div>
      </SettingsCard>

      <SettingsCard icon={Sun} title={t('settings.general.appearance.title')} description={t('settings.general.appearance.description')}>
        <div className="grid grid-cols-2 gap-3">
          {(['light', 'dark'] as const).map((mode) => {
            const Icon = mode === 'light' ? Sun : Moon;
            const on = s.theme === mode;
            return (
              <button
                key={mode}
                type="button"
                data-testid={`theme-${mode}`}
                aria-pressed={on}
                onClick={() => s.setTheme(mode)}
                className={cn(
                  'relative flex items-center gap-3 rounded-xl border p-3 text-left',
                  on ? 'border-primary bg-primary text-primary-foreground' : 'border-border/60',
                )}
              >
                {on && <Check className="absolute right-3 top-3 h-4 w-4" aria-hidden="true" />}
                <Icon className="h-5 w-5" />
                <span className="flex flex-col">
                  <span className="font-medium">{t(`settings.general.appearance.${mode}`)}</span>
                  <span className={cn('text-xs', on ? 'opacity-80' : 'text-muted-foreground')}>
                    {t(`settings.general.appearance.${mode}Desc`)}
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      </SettingsCard>

      <SettingsCard icon={Palette} title={t('settings.general.themeColor.title')} description={t('settings.general.themeColor.description')}>
        <div className="grid grid-cols-3 gap-3">
          {THEME_COLOR_SETS.map((set) => (
            <button
              key={set.key}
              type="button"
              data-testid={`color-${set.key}`}
              aria-pressed={s.themeColor === set.key}
              onClick={() => s.setThemeColor(set.key)}
              className={cn('relative flex items-center gap-2 rounded-xl border p-3 text-left text-sm', chosen(s.themeColor === set.key))}
            >
              <span className="h-6 w-6 rounded-full" style={{ background: `hsl(${set.primary})` }} />
              {t(`themeColors.${set.key}`)}
              {s.themeColor === set.key && <Check className="absolute right-2 top-2 h-3.5 w-3.5 text-primary" />}
            </button>
          ))}
          <button
            type="button"
            data-testid="color-custom"
            aria-pressed={s.themeColor === 'custom'}
            onClick={() => s.setThemeColor('custom')}
            className={cn('relative flex items-center gap-2 rounded-xl border p-3 text-left text-sm', chosen(s.themeColor === 'custom'))}
          >
            {s.themeColor === 'custom' ? (
              <span className="h-6 w-6 rounded-full" style={{ background: `hsl(${s.customThemeColor})` }} />
            ) : (
              <span className="flex h-6 w-6 items-center justify-center rounded-full border border-dashed border-muted-foreground">
                <Plus className="h-3 w-3" />
              </span>
            )}
            {t('common.custom')}
            {s.themeColor === 'custom' && <Check className="absolute right-2 top-2 h-3.5 w-3.5 text-primary" />}
          </button>
        </div>
        {s.themeColor === 'custom' && (
          <div className="flex items-center gap-3 rounded-xl border border-border/60 p-3">
            <span className="text-sm text-muted-foreground">{t('settings.general.themeColor.customDesc')}</span>
            <input
              type="color"
              data-testid="custom-color-input"
              value={hslToHex(s.customThemeColor)}
              onChange={(e) => s.setCustomThemeColor(hexToHsl(e.target.value))}
              className="h-9 w-14 cursor-pointer rounded border-0 bg-transparent"
            />
            <span className="h-3 flex-1 rounded-full" style={{ background: `hsl(${s.customThemeColor})` }} />
          </div>
        )}
      </SettingsCard>
    </div>
  );
}
