// The update module fails with {code, message}: the code names the kind of
// failure in words the interface translates, the message (English) is for the
// console. Anything else (a module that cannot load, an argument refusal)
// shows as the general failure.

export const UPDATER_ERROR_CODES = [
  'not_installed',
  'no_release_key',
  'network',
  'manifest',
  'no_package',
  'signature',
  'platform',
  'version',
  'broken',
  'disk',
  'busy',
  'not_offered',
] as const;
export type UpdaterErrorCode = (typeof UPDATER_ERROR_CODES)[number];

/** Why a copy cannot install any release, as the check reports it. */
export type CannotInstall = 'not_installed' | 'no_release_key';

export function updaterErrorCode(e: unknown): UpdaterErrorCode | null {
  if (!e || typeof e !== 'object') return null;
  const code = (e as { code?: unknown }).code;
  return typeof code === 'string' && (UPDATER_ERROR_CODES as readonly string[]).includes(code)
    ? (code as UpdaterErrorCode)
    : null;
}

/** The translation key of the text that says what went wrong. */
export function updaterErrorKey(e: unknown): string {
  return `updater.errors.${updaterErrorCode(e) ?? 'unknown'}`;
}

/** A package that arrived but failed its check: retrying later cannot help. */
export function isPackageRefusal(e: unknown): boolean {
  const code = updaterErrorCode(e);
  return code === 'signature' || code === 'platform' || code === 'version' || code === 'broken';
}
