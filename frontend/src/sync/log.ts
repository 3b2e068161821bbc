// The engine's progress lines: the web view's console only, each line
// "[Sync] <time of day> - <message>" with the console filling %s, %d and %o.
type Level = 'info' | 'warn' | 'error';

export function syncLog(level: Level, message: string, ...args: unknown[]): void {
  const time = new Date().toLocaleTimeString();
  console[level](`[Sync] ${time} - ${message}`, ...args);
}
