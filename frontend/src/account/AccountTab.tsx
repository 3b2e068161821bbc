import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { Camera, Loader2, LogOut, User as UserIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { apiFetch, uploadAvatar } from '@/lib/api';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useAuthStore } from '@/stores/auth';
import { avatarUpload, browserTools, type PictureTools } from './avatar';

/** The account tab's state, held by the settings page. */
export interface AccountTabState {
  uploading: boolean;
  setUploading: (v: boolean) => void;
  avatarError: string | null;
  setAvatarError: (v: string | null) => void;
  signingOut: boolean;
  setSigningOut: (v: boolean) => void;
  openTerms: () => void;
  openPrivacy: () => void;
}

export const AVATAR_TYPES = 'image/png,image/jpeg,image/webp,image/gif';

/** Shrinks and uploads a chosen picture, then shows it as the session user's avatar. */
export async function changeAvatar(
  file: File,
  state: Pick<AccountTabState, 'setUploading' | 'setAvatarError'>,
  invalidType: string,
  tools: PictureTools = browserTools,
) {
  if (!file.type.startsWith('image/')) {
    state.setAvatarError(invalidType);
    return;
  }
  state.setUploading(true);
  state.setAvatarError(null);
  try {
    const picture = await avatarUpload(file, tools);
    const answer = await uploadAvatar(picture, 'avatar.jpg');
    useAuthStore.getState().updateUser({ image: answer.image });
  } catch (e) {
    console.error('upload avatar failed', e);
    state.setAvatarError(e instanceof Error ? e.message : String(e));
  } finally {
    state.setUploading(false);
  }
}

/** Ends the session on the service (when it answers) and always here. */
export async function signOut(state: Pick<AccountTabState, 'setSigningOut'>) {
  state.setSigningOut(true);
  try {
    await apiFetch('/auth/logout', { method: 'POST' });
  } catch (e) {
    console.error('登出失败:', e);
  }
  useAuthStore.getState().clearAuth();
  state.setSigningOut(false);
}

/** Where the desktop keeps the session token (answer of `get_credential_store`). */
export interface CredentialStore {
  kind: 'keyring' | 'file' | 'memory';
  path: string | null;
}

function useCredentialStore(): CredentialStore | null {
  const [store, setStore] = useState<CredentialStore | null>(null);
  useEffect(() => {
    if (!isInDesktopShell()) return;
    let live = true;
    invoke<CredentialStore>('get_credential_store')
      .then((s) => live && setStore(s))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  return store;
}

export function AccountTab({ state }: { state: AccountTabState }) {
  const { t } = useTranslation();
  const user = useAuthStore((s) => s.user);
  const credentials = useCredentialStore();
  const chooser = useRef<HTMLInputElement>(null);
  const image = typeof user?.image === 'string' ? user.image : '';

  const onChosen = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    // Reset at once so choosing the same file again starts another upload.
    e.target.value = '';
    if (!file) return;
    void changeAvatar(file, state, t('settings.account.avatarInvalidType', '请选择图片文件'));
  };

  return (
    <div data-testid="settings-tab-account" className="surface overflow-hidden">
      <div className="flex items-center gap-4 bg-primary/10 p-6">
        <button
          type="button"
          data-testid="avatar-button"
          title={t('settings.account.avatarChange', '更换头像')}
          disabled={state.uploading}
          onClick={() => chooser.current?.click()}
          className="group relative h-16 w-16 shrink-0 overflow-hidden rounded-2xl bg-muted"
        >
          {image ? (
            <img src={image} alt="" referrerPolicy="no-referrer" className="h-full w-full object-cover" />
          ) : (
            <UserIcon className="m-auto h-8 w-8 text-muted-foreground" />
          )}
          <span
            className={
              state.uploading
                ? 'absolute inset-0 flex items-center justify-center bg-black/40'
                : 'absolute inset-0 hidden items-center justify-center bg-black/40 group-hover:flex'
            }
          >
            {state.uploading ? <Loader2 className="h-5 w-5 animate-spin text-white" /> : <Camera className="h-5 w-5 text-white" />}
          </span>
        </button>
        <input ref={chooser} data-testid="avatar-input" type="file" accept={AVATAR_TYPES} className="hidden" onChange={onChosen} />
        <div className="min-w-0 flex-1">
          <h2 data-testid="account-name" className="truncate text-lg font-semibold" title={user?.name || t('settings.account.loggedInUser')}>
            {user?.name || t('settings.account.loggedInUser')}
          </h2>
          <p data-testid="account-email" className="truncate text-sm text-muted-foreground" title={user?.email}>
            {user?.email}
          </p>
          {credentials && (
            // A path has no blanks to break at: it wraps anywhere rather than run past the card.
            <p data-testid="account-credential-store" className="text-xs text-muted-foreground wrap-anywhere">
              {credentials.kind === 'keyring'
                ? t('settings.account.credentialKeyring')
                : credentials.kind === 'file' && credentials.path
                  ? t('settings.account.credentialFile', { path: credentials.path })
                  : t('settings.account.credentialMemory')}
            </p>
          )}
          {state.avatarError && (
            <p data-testid="avatar-error" className="truncate text-xs text-red-500" title={state.avatarError}>
              {state.avatarError}
            </p>
          )}
        </div>
      </div>
      <div className="flex items-center justify-between border-t border-border/50 p-4">
        <div className="flex gap-2 text-sm">
          <button type="button" data-testid="account-terms" onClick={state.openTerms} className="rounded-lg px-2 py-1 hover:bg-muted/50">
            {t('settings.account.termsOfService')}
          </button>
          <button type="button" data-testid="account-privacy" onClick={state.openPrivacy} className="rounded-lg px-2 py-1 hover:bg-muted/50">
            {t('settings.account.privacyPolicy')}
          </button>
        </div>
        <button
          type="button"
          data-testid="account-logout"
          disabled={state.signingOut}
          onClick={() => void signOut(state)}
          className="inline-flex items-center gap-2 rounded-xl border border-red-500/40 px-3 py-1.5 text-sm text-red-600 hover:bg-red-500/10 disabled:opacity-60 dark:text-red-300"
        >
          {state.signingOut ? <Loader2 className="h-4 w-4 animate-spin" /> : <LogOut className="h-4 w-4" />}
          {t('settings.account.logout')}
        </button>
      </div>
    </div>
  );
}
