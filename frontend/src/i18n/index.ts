import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { enUS as dateEnUS, zhCN as dateZhCN, type Locale } from 'date-fns/locale';
import zhCN from './locales/zh-CN';
import enUS from './locales/en-US';

export type Language = 'zh-CN' | 'en-US';

export const supportedLanguages: { code: Language; name: string; nativeName: string }[] = [
  { code: 'zh-CN', name: 'Chinese (Simplified)', nativeName: '简体中文' },
  { code: 'en-US', name: 'English (US)', nativeName: 'English' },
];

export const SETTINGS_STORAGE_KEY = 'dayweaver-settings';

/** Any code starting with zh is Chinese, with en English; everything else falls back to Chinese. */
export function normalizeLanguage(code: string): Language {
  if (code.startsWith('zh')) return 'zh-CN';
  if (code.startsWith('en')) return 'en-US';
  return 'zh-CN';
}

/** The language to show at load: the stored preference, else the system's preferred languages. */
export function chooseLanguage(stored: string | null, preferred: readonly string[]): Language {
  let chosen: string | null = null;
  if (stored) {
    try {
      const lang = (JSON.parse(stored) as { state?: { language?: unknown } })?.state?.language;
      if (typeof lang === 'string' && lang) chosen = lang;
    } catch {
      chosen = null;
    }
  }
  if (!chosen) {
    chosen =
      preferred.find((p) => p === 'zh-CN' || p === 'en-US') ??
      preferred
        .map((p) => p.split('-')[0])
        .find((base) => base === 'zh' || base === 'en') ??
      'zh-CN';
  }
  return normalizeLanguage(chosen);
}

function readStored(): string | null {
  try {
    return window.localStorage.getItem(SETTINGS_STORAGE_KEY);
  } catch {
    return null;
  }
}

function systemLanguages(): string[] {
  if (typeof navigator === 'undefined') return [];
  return [...(navigator.languages ?? []), navigator.language].filter(Boolean);
}

export const initialLanguage: Language = chooseLanguage(readStored(), systemLanguages());

void i18n.use(initReactI18next).init({
  resources: { 'zh-CN': { translation: zhCN }, 'en-US': { translation: enUS } },
  lng: initialLanguage,
  fallbackLng: 'zh-CN',
  supportedLngs: ['zh-CN', 'en-US'],
  interpolation: { escapeValue: false },
  returnNull: false,
  initAsync: false,
  react: { useSuspense: false },
});

// The page's language follows the interface's, so assistive technology reads
// the texts in the right language.
const markPageLanguage = (lng: string) => {
  if (typeof document !== 'undefined') document.documentElement.lang = normalizeLanguage(lng);
};
markPageLanguage(i18n.language ?? initialLanguage);
i18n.on('languageChanged', markPageLanguage);

export function dateLocale(language: string): Locale {
  return language === 'en-US'
    ? { ...dateEnUS, options: { ...dateEnUS.options, weekStartsOn: 0 } }
    : { ...dateZhCN, options: { ...dateZhCN.options, weekStartsOn: 1, firstWeekContainsDate: 4 } };
}

export default i18n;
