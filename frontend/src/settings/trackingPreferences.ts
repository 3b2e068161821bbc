// The recording and tracking preferences that the tracker obeys live in the
// native settings record. The privacy and tracking tabs read them from there
// and write every change there first: a switch that only changed the page's
// copy would show recording as off while the tracker kept recording.
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useUiStore, type TrackingPreferences } from '@/stores/ui';

export type NativeSettings = TrackingPreferences & { focusStrictness?: string };

const FIELDS: (keyof TrackingPreferences)[] = [
  'recordWindowTitle', 'recordUrl', 'blacklistedApps', 'blacklistedDomains', 'idleThresholdSeconds',
  'sampleIntervalMs', 'autoStart', 'showTrayIcon',
];

function pick(s: Partial<NativeSettings>): Partial<TrackingPreferences> {
  const out: Partial<TrackingPreferences> = {};
  for (const f of FIELDS) if (s[f] !== undefined) (out as Record<string, unknown>)[f] = s[f];
  return out;
}

/** Copies the native record into the page's preferences so the tabs show what the tracker does. */
export async function loadNativePreferences(): Promise<void> {
  if (!isInDesktopShell()) return;
  const native = await invoke<NativeSettings>('get_settings');
  useUiStore.getState().updateSettings(pick(native));
}

/** Stores a change in the native record, then in the page's copy; rejects with the native error text. */
export async function savePreferences(partial: Partial<TrackingPreferences>): Promise<void> {
  if (isInDesktopShell()) {
    const native = await invoke<NativeSettings>('get_settings');
    await invoke('update_settings', { settings: { ...native, ...partial } });
  }
  useUiStore.getState().updateSettings(partial);
}
