import { invoke } from '@/lib/bridge';
import type { CheckInResult } from '@/checkin/types';

let running: Promise<CheckInResult> | null = null;

/**
 * Checks the day in. The native check-in is not atomic: two calls that overlap
 * can both take the new-day path and pay the points twice. The page asks on
 * open and on a timer, and may be reopened while a call is still out, so a
 * call in flight is shared instead of sending another.
 */
export function processDailyCheckIn(): Promise<CheckInResult> {
  if (!running) {
    running = invoke<CheckInResult>('process_daily_check_in').finally(() => {
      running = null;
    });
  }
  return running;
}
