// Installs a scripted native side as the page's shell object for component tests.
type Handler = (args: Record<string, unknown>) => unknown;

export function installFakeShell(handlers: Record<string, Handler>) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  (window as unknown as { __DAYWEAVER__?: unknown }).__DAYWEAVER__ = {
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      const h = handlers[cmd];
      if (!h) throw `Command ${cmd} not found`;
      return h(args);
    },
    listen: async () => () => {},
    convertFileSrc: (p: string) => `asset://localhost/${encodeURIComponent(p)}`,
  };
  return {
    calls,
    remove: () => {
      delete (window as unknown as { __DAYWEAVER__?: unknown }).__DAYWEAVER__;
    },
  };
}

/** A command that fails with `error` until `recover` is called, then answers with `value`. */
export function failingUntilRecovered(error: string, value: () => unknown) {
  let failing = true;
  const handler = () => {
    if (failing) throw error;
    return value();
  };
  return Object.assign(handler, { recover: () => void (failing = false) });
}
