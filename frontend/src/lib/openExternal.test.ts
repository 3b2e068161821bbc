import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '@/test/fakeShell';
import { installExternalLinkGuard, openExternal } from './openExternal';

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
});

describe('outside addresses', () => {
  it('go to the default browser and never navigate the page', () => {
    shell = installFakeShell({ 'plugin:shell|open': () => null });
    installExternalLinkGuard();
    const a = document.createElement('a');
    a.href = 'https://example.com/docs';
    document.body.appendChild(a);
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    a.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(shell.calls).toEqual([{ cmd: 'plugin:shell|open', args: { path: 'https://example.com/docs' } }]);
  });

  it('fall back to a new browser window outside the application', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openExternal('https://example.com/');
    expect(open).toHaveBeenCalledWith('https://example.com/', '_blank', 'noopener,noreferrer');
  });

  // In the application's window a new window goes to the same desktop opener.
  it('reject in the application when the shell opened nothing', async () => {
    shell = installFakeShell({
      'plugin:shell|open': () => {
        throw 'failed to open https://example.com/: No application is registered as handling this file';
      },
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await expect(openExternal('https://example.com/')).rejects.toContain('No application');
    expect(open).not.toHaveBeenCalled();
  });
});
