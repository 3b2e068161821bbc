// Several answers of one kind can be in flight (the user steps through weeks
// faster than the reports arrive); only the answer to the latest request may
// reach the screen.

export interface LatestGate {
  /** Starts a request; the returned check stays true until a later request starts or the gate is cancelled. */
  begin(): () => boolean;
  /** Makes every request in flight stale. */
  cancel(): void;
}

export function createLatestGate(): LatestGate {
  let current = 0;
  return {
    begin() {
      const mine = ++current;
      return () => mine === current;
    },
    cancel() {
      current++;
    },
  };
}
