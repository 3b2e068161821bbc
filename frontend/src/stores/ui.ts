import { create } from 'zustand';
import i18n, { initialLanguage, SETTINGS_STORAGE_KEY, type Language } from '@/i18n';
import { DEFAULT_CUSTOM_COLOR } from '@/lib/color';

export type ViewKey =
  | 'dashboard'
  | 'focus'
  | 'timeline'
  | 'heatmap'
  | 'goals'
  | 'achievements'
  | 'reports'
  | 'profile'
  | 'settings'
  | 'login'
  | 'apps';

export type Theme = 'dark' | 'light';

export interface TrackingPreferences {
  recordWindowTitle: boolean;
  recordUrl: boolean;
  blacklistedApps: string[];
  blacklistedDomains: string[];
  idleThresholdSeconds: number;
  sampleIntervalMs: number;
  autoStart: boolean;
  showTrayIcon: boolean;
}

export const DEFAULT_PREFERENCES: TrackingPreferences = {
  recordWindowTitle: true,
  recordUrl: true,
  blacklistedApps: [],
  blacklistedDomains: [],
  idleThresholdSeconds: 180,
  sampleIntervalMs: 2000,
  autoStart: true,
  showTrayIcon: true,
};

export interface TrackingStatus {
  isTracking: boolean;
  todayTotalSec: number;
  todayFocusSec: number;
}

interface Persisted {
  theme: Theme;
  themeColor: string;
  customThemeColor: string;
  settings: TrackingPreferences;
  sidebarCollapsed: boolean;
  language: Language;
}

export interface UiState extends Persisted {
  currentView: ViewKey;
  selectedDate: Date;
  trackingStatus: TrackingStatus;
  settingsTab: string | null;
  /** The application whose category the categories tab offers to change when it opens. */
  categoryFor: string | null;
  setCurrentView: (view: ViewKey) => void;
  setTheme: (theme: Theme) => void;
  setThemeColor: (color: string) => void;
  setCustomThemeColor: (hsl: string) => void;
  setSelectedDate: (date: Date) => void;
  setSettingsTab: (tab: string | null) => void;
  /** Opens the settings on the categories tab with the category picker of `appId` open. */
  openCategoryFor: (appId: string | null) => void;
  setTrackingStatus: (status: Partial<TrackingStatus>) => void;
  updateSettings: (partial: Partial<TrackingPreferences>) => void;
  toggleSidebar: () => void;
  setLanguage: (language: Language) => void;
}

export const PERSIST_VERSION = 0;

export function initialPersisted(language: Language): Persisted {
  return {
    theme: 'dark',
    themeColor: 'ocean',
    customThemeColor: DEFAULT_CUSTOM_COLOR,
    settings: { ...DEFAULT_PREFERENCES },
    sidebarCollapsed: false,
    language,
  };
}

/**
 * Reads the stored envelope over the initial values. Top-level fields replace
 * their initial value; the preferences record is merged field by field, so a
 * record written by an older build that lacks a field keeps that field's
 * default instead of leaving it undefined.
 */
export function restorePersisted(raw: string | null, initial: Persisted): Persisted {
  if (!raw) return initial;
  let state: Partial<Persisted> | undefined;
  try {
    state = (JSON.parse(raw) as { state?: Partial<Persisted> })?.state;
  } catch {
    return initial;
  }
  if (!state || typeof state !== 'object') return initial;
  const out: Persisted = { ...initial };
  for (const key of Object.keys(initial) as (keyof Persisted)[]) {
    if (!(key in state) || state[key] === undefined) continue;
    if (key === 'settings') {
      const stored = state.settings;
      if (stored && typeof stored === 'object') out.settings = { ...initial.settings, ...stored };
    } else {
      (out as unknown as Record<string, unknown>)[key] = state[key];
    }
  }
  return out;
}

export function persistedEnvelope(s: Persisted): string {
  const state: Persisted = {
    theme: s.theme,
    themeColor: s.themeColor,
    customThemeColor: s.customThemeColor,
    settings: s.settings,
    sidebarCollapsed: s.sidebarCollapsed,
    language: s.language,
  };
  return JSON.stringify({ state, version: PERSIST_VERSION });
}

function readStorage(): string | null {
  try {
    return window.localStorage.getItem(SETTINGS_STORAGE_KEY);
  } catch {
    return null;
  }
}

export const useUiStore = create<UiState>()((set) => ({
  ...restorePersisted(readStorage(), initialPersisted(initialLanguage)),
  currentView: 'dashboard',
  selectedDate: new Date(),
  trackingStatus: { isTracking: true, todayTotalSec: 0, todayFocusSec: 0 },
  settingsTab: null,
  categoryFor: null,
  setCurrentView: (currentView) => set({ currentView }),
  setTheme: (theme) => set({ theme }),
  setThemeColor: (themeColor) => set({ themeColor }),
  setCustomThemeColor: (customThemeColor) => set({ customThemeColor }),
  setSelectedDate: (selectedDate) => set({ selectedDate }),
  setSettingsTab: (settingsTab) => set({ settingsTab }),
  openCategoryFor: (categoryFor) =>
    set(categoryFor === null ? { categoryFor } : { categoryFor, settingsTab: 'categories', currentView: 'settings' }),
  setTrackingStatus: (status) => set((s) => ({ trackingStatus: { ...s.trackingStatus, ...status } })),
  updateSettings: (partial) => set((s) => ({ settings: { ...s.settings, ...partial } })),
  toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
  setLanguage: (language) => {
    void i18n.changeLanguage(language);
    set({ language });
  },
}));

useUiStore.subscribe((s) => {
  try {
    window.localStorage.setItem(SETTINGS_STORAGE_KEY, persistedEnvelope(s));
  } catch {
    // storage full or unavailable: the preferences only live for this run
  }
});

// The translation module may have settled on a language before the store
// existed; keep both on the stored choice.
if (i18n.language !== useUiStore.getState().language) void i18n.changeLanguage(useUiStore.getState().language);
