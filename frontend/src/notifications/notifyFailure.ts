let failing = false;

/**
 * Writes a failed desktop notification to the console once: while the
 * notification server stays away, later failures are quiet; a notification
 * that goes through again makes the next failure worth a line. The rejection
 * text already names what failed, so it is written as it is.
 */
export function reportNotificationFailure(error: unknown): void {
  if (failing) return;
  failing = true;
  console.error(error instanceof Error ? error.message : String(error));
}

export function noteNotificationShown(): void {
  failing = false;
}
