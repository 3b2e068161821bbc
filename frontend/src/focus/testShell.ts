// A scripted native side for the focus tests that can also deliver native events.
import { installFakeShell } from '@/test/fakeShell';

type Handler = (args: Record<string, unknown>) => unknown;

export function installFocusShell(handlers: Record<string, Handler>) {
  const shell = installFakeShell(handlers);
  const listeners = new Map<string, Set<(e: { payload: unknown }) => void>>();
  const target = (window as unknown as { __DAYWEAVER__: { listen: unknown } }).__DAYWEAVER__;
  target.listen = async (event: string, handler: (e: { payload: unknown }) => void) => {
    const set = listeners.get(event) ?? new Set();
    set.add(handler);
    listeners.set(event, set);
    return () => set.delete(handler);
  };
  return {
    ...shell,
    emit(event: string, payload: unknown) {
      listeners.get(event)?.forEach((h) => h({ payload }));
    },
    listening: (event: string) => listeners.get(event)?.size ?? 0,
    count: (cmd: string) => shell.calls.filter((c) => c.cmd === cmd).length,
  };
}
