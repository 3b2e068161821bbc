# time limit: 1800
# The initial restore in the real window on a fresh home: a first machine's
# history (tests/window/year.py, DW_RESTORE_DAYS days of 3,000 events, 30 by
# default; 365 for the year the restore is measured with) waits on the local
# service; signing in restores it page by page, then the first upload sends
# it back. Checks that every event arrives, that the achievements the account
# had are kept as announced and nothing is announced again (no toast, no
# celebration, no desktop notification), and that a trivial command is
# answered meanwhile (for the measured year, given with DW_RESTORE_DAYS, within
# 100 ms at the median). Prints the figures: the restore's time, the trivial
# command's answer times (median and 95th percentile, idle and during the
# restore) and the web view's peak resident memory during the restore and the
# first upload. DW_PROBE_FAIL names commands that the page's probe fails from
# sign-in on (e.g. check_and_notify_achievements, to see what the checks cost
# an older build that still runs them during a restore).
days=${DW_RESTORE_DAYS:-30}
history_on_service "$days"
count_in_service_log() { grep -c "$1" "$service_log" 2>/dev/null || true; }
now_ms() { date +%s%3N; }

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window
check "the sign-in form is on screen" wait_for_form

# The web view's resident memory, sampled twice a second into a file per phase.
web_pid() { for p in $(pgrep -P "$DW_APP_PID"); do case $(cat /proc/$p/comm 2>/dev/null) in WebKitWebProc*) echo "$p" ;; esac; done | head -n1; }
sample_web() {
  local pid; pid=$(web_pid)
  while kill -0 "$pid" 2>/dev/null; do
    awk '/^VmRSS/ {print $2}' /proc/"$pid"/status >>"$HOME/rss.$(cat "$HOME/phase")" 2>/dev/null
    sleep 0.5
  done
}
peak_mb() { sort -n "$HOME/rss.$1" 2>/dev/null | tail -n1 | awk '{printf "%.0f", $1 / 1024}'; }
echo idle >"$HOME/phase"
sample_web &
SAMPLER=$!
trap 'kill $SVC_PID $SAMPLER 2>/dev/null; cleanup' EXIT

# Five seconds of answers while idle: a dwell, the time measured over.
probe "pulse get_settings 100"
sleep 5
probe "pulse stop"
idle=$(jq -c '{n, median, p95, max}' "$answer")

[ -z "${DW_PROBE_FAIL:-}" ] || probe "fail $DW_PROBE_FAIL"
uploads_before=$(count_in_service_log 'POST /api/sync 200')
probe "pulse get_settings 100"
echo restore >"$HOME/phase"
sign_in
restore_started() { [ "$(count_in_service_log 'GET /api/sync/download/summary 200')" -gt 0 ]; }
for _ in $(seq 600); do restore_started && break; sleep 0.1; done
started=$(now_ms)
check "the restore starts" restore_started
# The first upload after the restore: its bodies are built, then sent.
uploaded() { [ "$(count_in_service_log 'POST /api/sync 200')" -gt "$uploads_before" ]; }
for _ in $(seq 15000); do uploaded && break; sleep 0.1; done
echo upload >"$HOME/phase"
check "the first upload follows the restore" uploaded
check "the page says when the restore ended" probe "span import_restore get_all_apps"
ended=$(jq -r .next "$answer")
imports=$(jq -r .n "$answer")
probe "pulse stop"
during=$(jq -c '{n, median, p95, max}' "$answer")
# The upload's bodies: done once the upload has kept its cursor in the
# database, after its last body was answered (the restore cleared it).
check "the upload after the restore keeps its cursor" wait_until 1500 upload_kept "$db"
# (One more sample as it ends: a short upload may fall between two.)
awk '/^VmRSS/ {print $2}' /proc/"$(web_pid)"/status >>"$HOME/rss.upload" 2>/dev/null
echo done >"$HOME/phase"
pages=$(count_in_service_log 'GET /api/sync/download 200')
check "every page was imported ($imports of $pages)" test "$imports" = "$pages"
check "every event arrived" test "$(sqlite3 "$db" "SELECT COUNT(*) FROM activity_events WHERE id LIKE 'ev%'")" = $((days * 3000))

# Two notification passes after the restore. (The rows the restore merged
# into, written by the evaluation before the sign-in, kept their own
# notified flag; the first pass after the restore marks them.) A pass starts
# with the achievements' check and the next one only after it has ended
# (every 30 s): two passes are over once a third has started.
passes() { probe "seen" && jq -r '.sent.check_and_notify_achievements // 0' "$answer"; }
passes_from=$(passes)
passes_done() { [ "$(passes)" -ge $((${passes_from:-0} + 3)) ]; }
# Looked at every two seconds: each look is a probe command the page answers.
passes_seen() { local i; for i in $(seq 120); do passes_done && return 0; sleep 2; done; return 1; }
check "two notification passes follow the restore" passes_seen
check "the account's achievements are unlocked and marked announced" test \
  "$(sqlite3 "$db" "SELECT COUNT(*) FROM user_achievements WHERE progress >= 100 AND notified = 1 AND unlocked_at LIKE '20%'")" -ge 3
check "none is left to announce" test \
  "$(sqlite3 "$db" "SELECT COUNT(*) FROM user_achievements WHERE progress >= 100 AND notified = 0")" = 0
probe "seen"
screenshot restore-after
check "nothing is announced again (page events: $(jq -c .raised "$answer"))" test "$(jq '.raised | length' "$answer")" = 0
# (A check-in reminder or a streak notice may come: they are about today.)
check "no achievement is notified on the desktop (sent: $(jq -c .notified "$answer"))" \
  test "$(jq '[.notified[] | select(test("成就|Achievement"))] | length' "$answer")" = 0
# Commands keep being answered while pages are imported: none waits as long
# as the restore takes (a restore that held the connection throughout would
# keep one waiting that long), however slow the machine. How fast is judged
# on the measured year (DW_RESTORE_DAYS given) on a machine left to it, not
# beside every other tier.
restore_ms=$((ended - started))
check "commands are answered during the restore ($(jq -r .n <<<"$during") answers, the slowest in $(jq -r .max <<<"$during") ms of the restore's $restore_ms)" \
  test "$(jq --argjson r "$restore_ms" '.n > 0 and .max < $r' <<<"$during")" = true
if [ -n "${DW_RESTORE_DAYS:-}" ]; then
  check "a trivial command answers within 100 ms (median) during the restore" \
    test "$(jq '.median < 100' <<<"$during")" = true
fi
echo "figures: days=$days pages=$pages restore_s=$(awk "BEGIN {printf \"%.1f\", ($ended - $started) / 1000}")" \
  "get_settings idle=$idle during_restore=$during" \
  "web_rss_MB: before=$(peak_mb idle) restore_peak=$(peak_mb restore) upload_peak=$(peak_mb upload) after=$(tail -n1 "$HOME/rss.done" 2>/dev/null | awk '{printf "%.0f", $1 / 1024}')"
tray_click "退出 Dayweaver"
check "the run ends" wait_for_exit 20
