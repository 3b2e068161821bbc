import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { useAuthStore } from '@/stores/auth';
import { AccountTab, changeAvatar, signOut, type AccountTabState } from './AccountTab';
import { avatarUpload, scaledSize, type PictureTools } from './avatar';

describe('avatar shrinking', () => {
  it.each([
    [2048, 1024, 512, 256],
    [300, 200, 300, 200],
    [1000, 3000, 171, 512],
    [512, 512, 512, 512],
  ])('%i x %i becomes %i x %i', (w, h, sw, sh) => {
    expect(scaledSize(w, h)).toEqual({ width: sw, height: sh });
  });

  function tools(opts: { loads?: boolean; canvas?: boolean; encodes?: boolean }, drawn: number[][]): PictureTools {
    return {
      load: async () => {
        if (opts.loads === false) throw new Error('invalid image');
        return { width: 2048, height: 1024, source: {} as CanvasImageSource };
      },
      canvas: (width, height) =>
        opts.canvas === false
          ? null
          : ({
              getContext: () => ({ drawImage: () => drawn.push([width, height]) }),
              toBlob: (done: (b: Blob | null) => void, type: string, quality: number) =>
                done(opts.encodes === false ? null : new Blob([`${type} ${quality}`], { type })),
            } as unknown as HTMLCanvasElement),
    };
  }

  it('re-encodes as a JPEG of quality 0.85 at the scaled size', async () => {
    const drawn: number[][] = [];
    const out = await avatarUpload(new Blob(['png']), tools({}, drawn));
    expect(drawn).toEqual([[512, 256]]);
    expect(out.type).toBe('image/jpeg');
    expect(await out.text()).toBe('image/jpeg 0.85');
  });

  it.each([
    ['does not load', { loads: false }],
    ['has no drawing surface', { canvas: false }],
    ['cannot be encoded', { encodes: false }],
  ])('uploads the chosen file unchanged when it %s', async (_what, opts) => {
    const file = new Blob(['raw']);
    expect(await avatarUpload(file, tools(opts, []))).toBe(file);
  });
});

describe('account tab', () => {
  let shell: ReturnType<typeof installFakeShell>;
  let requests: { path: string; init: RequestInit }[];
  let answer: (path: string) => Response;

  beforeEach(async () => {
    await i18n.changeLanguage('en-US');
    localStorage.clear();
    shell = installFakeShell({ clear_tray_user: () => null, delete_credential: () => null });
    requests = [];
    answer = () => new Response('{}', { headers: { 'content-type': 'application/json' } });
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        const path = new URL(url).pathname;
        requests.push({ path, init });
        return answer(path);
      }),
    );
    useAuthStore.setState({ status: 'authenticated', user: { name: '', email: 'ada@example.org' }, token: 't', syncState: null });
  });

  afterEach(() => {
    shell.remove();
    vi.unstubAllGlobals();
  });

  const state = (): AccountTabState & { errors: (string | null)[] } => {
    const errors: (string | null)[] = [];
    return {
      errors,
      uploading: false,
      setUploading: () => {},
      avatarError: null,
      setAvatarError: (e) => errors.push(e),
      signingOut: false,
      setSigningOut: () => {},
      openTerms: () => {},
      openPrivacy: () => {},
    };
  };
  const drawable: PictureTools = {
    load: async () => ({ width: 10, height: 10, source: {} as CanvasImageSource }),
    canvas: () =>
      ({
        getContext: () => ({ drawImage: () => {} }),
        toBlob: (done: (b: Blob) => void) => done(new Blob(['jpg'], { type: 'image/jpeg' })),
      }) as unknown as HTMLCanvasElement,
  };

  it('shows the logged-in label for an empty name', () => {
    render(<AccountTab state={state()} />);
    expect(screen.getByTestId('account-name').textContent).toBe('Logged in user');
    expect(screen.getByTestId('account-email').textContent).toBe('ada@example.org');
  });

  it.each([
    ['en-US', { kind: 'keyring', path: null }, 'Your sign-in is kept in the desktop keyring.'],
    ['en-US', { kind: 'file', path: '/home/u/.config/dayweaver/session-token' },
      'No keyring answered: your sign-in is kept in /home/u/.config/dayweaver/session-token, readable only by you.'],
    ['zh-CN', { kind: 'file', path: '/p' }, '系统密钥环不可用：登录状态保存在仅你可读取的文件 /p 中。'],
    ['en-US', { kind: 'memory', path: null }, 'No keyring answered: your sign-in is kept only until the app closes.'],
  ])('says where the sign-in is kept (%s, %o)', async (language, store, text) => {
    await i18n.changeLanguage(language);
    shell.remove();
    shell = installFakeShell({ get_credential_store: () => store });
    render(<AccountTab state={state()} />);
    expect((await screen.findByTestId('account-credential-store')).textContent).toBe(text);
  });

  it('uploads the picture as avatar.jpg and shows the new address', async () => {
    answer = () => new Response('{"image":"http://s/avatars/1"}', { headers: { 'content-type': 'application/json' } });
    const s = state();
    await changeAvatar(new File(['png'], 'me.png', { type: 'image/png' }), s, 'pick a picture', drawable);
    const form = requests[0].init.body as FormData;
    expect(requests[0].path).toBe('/api/user/avatar');
    expect((form.get('file') as File).name).toBe('avatar.jpg');
    expect(useAuthStore.getState().user?.image).toBe('http://s/avatars/1');
    expect(s.errors).toEqual([null]);
  });

  it('refuses a file that is not a picture and shows a failed upload', async () => {
    const s = state();
    await changeAvatar(new File(['x'], 'a.txt', { type: 'text/plain' }), s, 'pick a picture', drawable);
    expect(requests).toHaveLength(0);
    answer = () => new Response('{"error":"The file is not a PNG, JPEG, WebP or GIF picture"}', {
      status: 400,
      headers: { 'content-type': 'application/json' },
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await changeAvatar(new File(['x'], 'a.png', { type: 'image/png' }), s, 'pick a picture', drawable);
    expect(s.errors).toEqual(['pick a picture', null, 'The file is not a PNG, JPEG, WebP or GIF picture']);
    expect(useAuthStore.getState().user?.image).toBeUndefined();
  });

  it('signs out locally even when the service cannot be reached', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await signOut(state());
    expect(useAuthStore.getState()).toMatchObject({ status: 'unauthenticated', user: null, token: null });
  });
});
