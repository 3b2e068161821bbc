import { useCallback, useEffect, useRef, useState, useLayoutEffect } from 'react';
import { Clock, Database, EyeOff, Info, Palette, Shield, Tags, Target, User, Zap, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { DEFAULT_CATEGORIES, type Category } from '@/classification/categories';
import { getVersion, invoke, isInDesktopShell, isPermissionGranted, requestPermission } from '@/lib/bridge';
import { cn } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { AccountTab } from '@/account/AccountTab';
import { LegalDocumentDialog } from '@/account/LegalDocumentDialog';
import { legalDocument } from '@/account/legalDocuments';
import { FocusSettingsTab } from '@/focus/FocusSettingsTab';
import { AboutTab } from './AboutTab';
import { CategoriesTab } from './CategoriesTab';
import { DataTab, useDataTabState } from './DataTab';
import { GeneralTab } from './GeneralTab';
import { PermissionsTab } from './PermissionsTab';
import { PrivacyTab } from './PrivacyTab';
import { RulesTab } from './RulesTab';
import { TrackingTab } from './TrackingTab';
import type { PermissionStatus } from './types';

export const SETTINGS_TABS: { key: string; icon: LucideIcon }[] = [
  { key: 'account', icon: User },
  { key: 'general', icon: Palette },
  { key: 'permissions', icon: Shield },
  { key: 'privacy', icon: EyeOff },
  { key: 'tracking', icon: Clock },
  { key: 'categories', icon: Tags },
  { key: 'rules', icon: Zap },
  { key: 'focus', icon: Target },
  { key: 'data', icon: Database },
  { key: 'about', icon: Info },
];

export interface SettingsFrame {
  permissionStatus: PermissionStatus | null;
  checkingPermissions: boolean;
  requestingAccessibility: boolean;
  /** The last "Authorize" could not turn the desktop's accessibility support on. */
  accessibilityRequestFailed: boolean;
  /** The last "Open System Settings" found no settings program to open. */
  nothingToOpen: boolean;
  notificationGranted: boolean | null;
  requestingNotification: boolean;
  autostart: boolean;
  autostartBusy: boolean;
  version: string;
  categories: Category[];
  setCategories: (c: Category[]) => void;
  checkPermissions: () => Promise<void>;
  requestAccessibilityPermission: () => Promise<void>;
  openPermissionSettings: () => Promise<void>;
  checkNotificationPermission: () => Promise<void>;
  requestNotificationPermission: () => Promise<void>;
  openNotificationSettings: () => Promise<void>;
  setAutostart: (wanted: boolean) => Promise<void>;
}

function useSettingsFrame(): SettingsFrame {
  const [permissionStatus, setPermissionStatus] = useState<PermissionStatus | null>(null);
  const [checkingPermissions, setCheckingPermissions] = useState(false);
  const [requestingAccessibility, setRequestingAccessibility] = useState(false);
  const [accessibilityRequestFailed, setAccessibilityRequestFailed] = useState(false);
  const [nothingToOpen, setNothingToOpen] = useState(false);
  const [notificationGranted, setNotificationGranted] = useState<boolean | null>(null);
  const [requestingNotification, setRequestingNotification] = useState(false);
  const [autostart, setAutostartFlag] = useState(false);
  const [autostartBusy, setAutostartBusy] = useState(false);
  const [version, setVersion] = useState('0.1.0');
  const [categories, setCategories] = useState<Category[]>([...DEFAULT_CATEGORIES]);
  const timers = useRef<number[]>([]);

  const checkPermissions = useCallback(async () => {
    setCheckingPermissions(true);
    try {
      setPermissionStatus(await invoke<PermissionStatus>('check_permissions'));
    } catch (e) {
      console.error('检查权限失败:', e);
      setPermissionStatus({
        accessibility: false,
        screen_recording: false,
        auto_start: false,
        platform: 'unknown',
        message: `检查权限失败: ${String(e)}`,
      });
    } finally {
      setCheckingPermissions(false);
    }
  }, []);

  const requestAccessibilityPermission = useCallback(async () => {
    setRequestingAccessibility(true);
    setAccessibilityRequestFailed(false);
    try {
      setAccessibilityRequestFailed((await invoke<boolean>('request_accessibility_permission')) === false);
      timers.current.push(window.setTimeout(() => void checkPermissions(), 2000));
    } catch (e) {
      console.error('请求权限失败:', e);
    } finally {
      setRequestingAccessibility(false);
    }
  }, [checkPermissions]);

  const openPermissionSettings = useCallback(async () => {
    try {
      setNothingToOpen((await invoke<boolean>('open_permission_settings')) === false);
    } catch (e) {
      console.error('打开设置失败:', e);
    }
  }, []);

  const checkNotificationPermission = useCallback(async () => {
    try {
      setNotificationGranted(await isPermissionGranted());
    } catch (e) {
      console.error('检查通知权限失败:', e);
      setNotificationGranted(false);
    }
  }, []);

  const openNotificationSettings = useCallback(async () => {
    try {
      await invoke('open_notification_settings');
    } catch (e) {
      console.error('打开通知设置失败:', e);
    }
  }, []);

  const requestNotificationPermission = useCallback(async () => {
    setRequestingNotification(true);
    try {
      const granted = (await requestPermission()) === 'granted';
      setNotificationGranted(granted);
      if (!granted) await openNotificationSettings();
    } catch (e) {
      console.error('请求通知权限失败:', e);
      await openNotificationSettings();
    } finally {
      setRequestingNotification(false);
    }
  }, [openNotificationSettings]);

  const readAutostart = useCallback(async () => {
    try {
      setAutostartFlag(await invoke<boolean>('is_autostart_enabled'));
    } catch (e) {
      console.error('检查自启动状态失败:', e);
    }
  }, []);

  const setAutostart = useCallback(async (wanted: boolean) => {
    setAutostartBusy(true);
    try {
      await invoke(wanted ? 'enable_autostart' : 'disable_autostart');
      setAutostartFlag(wanted);
      useUiStore.getState().updateSettings({ autoStart: wanted });
    } catch (e) {
      console.error('切换自启动失败:', e);
    } finally {
      setAutostartBusy(false);
    }
  }, []);

  useEffect(() => {
    void checkPermissions();
    void checkNotificationPermission();
    void readAutostart();
    if (isInDesktopShell()) getVersion().then(setVersion, () => {});
    const pending = timers.current;
    return () => pending.forEach((id) => window.clearTimeout(id));
  }, [checkPermissions, checkNotificationPermission, readAutostart]);

  return {
    permissionStatus, checkingPermissions, requestingAccessibility, accessibilityRequestFailed, nothingToOpen,
    notificationGranted, requestingNotification,
    autostart, autostartBusy, version, categories, setCategories, checkPermissions, requestAccessibilityPermission,
    openPermissionSettings, checkNotificationPermission, requestNotificationPermission, openNotificationSettings,
    setAutostart,
  };
}

export function SettingsPage() {
  const { t, i18n } = useTranslation();
  const settingsTab = useUiStore((s) => s.settingsTab);
  const setSettingsTab = useUiStore((s) => s.setSettingsTab);
  const [tab, setTab] = useState<string>(() => useUiStore.getState().settingsTab ?? 'account');
  const frame = useSettingsFrame();
  const dataTab = useDataTabState();
  const [uploading, setUploading] = useState(false);
  const [avatarError, setAvatarError] = useState<string | null>(null);
  const [signingOut, setSigningOut] = useState(false);
  const [privacyOpen, setPrivacyOpen] = useState(false);
  const [termsOpen, setTermsOpen] = useState(false);

  useEffect(() => {
    if (settingsTab) {
      setTab(settingsTab);
      setSettingsTab(null);
    }
  }, [settingsTab, setSettingsTab]);

  let content;
  switch (tab) {
    case 'account':
      content = (
        <AccountTab
          state={{
            uploading,
            setUploading,
            avatarError,
            setAvatarError,
            signingOut,
            setSigningOut,
            openTerms: () => setTermsOpen(true),
            openPrivacy: () => setPrivacyOpen(true),
          }}
        />
      );
      break;
    case 'focus':
      content = <FocusSettingsTab />;
      break;
    case 'data':
      content = <DataTab state={dataTab} />;
      break;
    case 'permissions':
      content = <PermissionsTab frame={frame} />;
      break;
    case 'privacy':
      content = <PrivacyTab />;
      break;
    case 'tracking':
      content = <TrackingTab frame={frame} />;
      break;
    case 'categories':
      content = <CategoriesTab frame={frame} />;
      break;
    case 'rules':
      content = <RulesTab frame={frame} />;
      break;
    case 'about':
      content = <AboutTab frame={frame} />;
      break;
    default:
      content = <GeneralTab />;
  }

  // A tab, like a view, opens at its top.
  const page = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const area = page.current?.closest('main');
    if (area) area.scrollTop = 0;
  }, [tab]);

  return (
    // The page lays itself out by its own width: beside a wide sidebar the tab list keeps only the
    // width of its labels. The view's area scrolls the tab's content; the tab list stays in sight.
    <div ref={page} className="@container flex min-h-full">
      <div className="w-auto shrink-0 border-r border-border/50 @3xl:w-52">
        <nav className="sticky top-0 flex flex-col gap-1 p-3">
          {SETTINGS_TABS.map(({ key, icon: Icon }) => (
            <button
              key={key}
              type="button"
              data-testid={`settings-menu-${key}`}
              onClick={() => setTab(key)}
              className={cn(
                'flex items-center gap-2 whitespace-nowrap rounded-xl px-3 py-2 text-left text-sm text-muted-foreground hover:bg-muted/50',
                tab === key && 'bg-primary/15 text-primary',
              )}
            >
              <Icon className="h-4 w-4 shrink-0" />
              {t(`settings.menu.${key}`)}
            </button>
          ))}
        </nav>
      </div>
      <div className="min-w-0 flex-1 p-4 @3xl:p-6">
        <div className="mx-auto flex max-w-2xl flex-col gap-4">
          <h1 className="text-2xl font-semibold">{t('settings.pageTitle')}</h1>
          {content}
        </div>
      </div>
      <LegalDocumentDialog
        open={privacyOpen}
        document={legalDocument('privacy', i18n.language)}
        onClose={() => setPrivacyOpen(false)}
      />
      <LegalDocumentDialog open={termsOpen} document={legalDocument('terms', i18n.language)} onClose={() => setTermsOpen(false)} />
    </div>
  );
}
