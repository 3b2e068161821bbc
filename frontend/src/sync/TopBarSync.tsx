// The top bar's mount of the sync indicator: shown while signed in, fed from
// the sync store. Loading this module (with the top bar, at start) installs
// the engine's session and close watchers.
import { useAuthStore } from '@/stores/auth';
import { SyncIndicator } from './SyncIndicator';
import { installSyncWatchers, useSyncStore } from './syncStore';

installSyncWatchers();

export function TopBarSync() {
  const status = useAuthStore((s) => s.status);
  const isSyncing = useSyncStore((s) => s.isSyncing);
  const lastSyncAt = useSyncStore((s) => s.lastSyncAt);
  const lastSyncError = useSyncStore((s) => s.lastSyncError);
  const retrySync = useSyncStore((s) => s.retrySync);
  if (status !== 'authenticated') return null;
  return <SyncIndicator isSyncing={isSyncing} lastSyncAt={lastSyncAt} lastSyncError={lastSyncError} retrySync={retrySync} />;
}
