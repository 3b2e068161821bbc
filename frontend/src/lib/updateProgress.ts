/** Whole percentage of a download, or null while the total size is unknown. */
export function progressPercent(received: number, total: number): number | null {
  return total > 0 ? Math.round((received / total) * 100) : null;
}

/** "3.0 MB / 12.0 MB (25%)", sizes in mebibytes with one decimal. */
export function progressText(received: number, total: number, percent: number): string {
  const mb = (n: number) => (n / 1024 / 1024).toFixed(1);
  return `${mb(received)} MB / ${mb(total)} MB (${percent}%)`;
}

/** Detail shown for a failed update check or download. */
export function updateErrorDetail(e: unknown): string {
  if (e === undefined || e === null) return 'Unknown error';
  if (typeof e === 'string') return e;
  if (e instanceof Error) {
    const cause = (e as Error & { cause?: unknown }).cause;
    if (cause === undefined || cause === null) return e.message;
    let causeText: string;
    if (typeof cause === 'string') causeText = cause;
    else {
      try {
        causeText = JSON.stringify(cause);
      } catch {
        causeText = String(cause);
      }
    }
    return `${e.message} | ${causeText}`;
  }
  try {
    return JSON.stringify(e);
  } catch {
    return String(e);
  }
}
