# The session of bench/idle_window.sh, sourced by tests/window/session.sh
# after the window tests' library (lib.sh). Set-up steps are checked as in a
# window test (a failed one ends the run without figures); the figures are
# printed as lines "cpu STATE ..." or "memory ...".

history_on_service "$BENCH_DAYS"

export DAYWEAVER_TEST_PROBE=$BENCH_PROBE
open_window
check "signed in" sign_in
# Signing in restores the history, then uploads it once.
check "the restore and its upload end" wait_until 2400 upload_kept "$db"
check "every event is restored" test \
  "$(sqlite3 "$db" "SELECT COUNT(*) FROM activity_events WHERE id LIKE 'ev%'")" = $((BENCH_DAYS * 3000))
grep -q '^fail ' "$DW_RESULT" && exit 1

clk_tck=$(getconf CLK_TCK)
# The application and every process it started (the web view's).
family() {
  local pid=$1 child
  echo "$pid"
  for child in $(pgrep -P "$pid"); do family "$child"; done
}
# ticks PID — clock ticks the process (or thread) has run, user and system
ticks() { sed -E 's/^.*\) //' "$1/stat" 2>/dev/null | awk '{print $12 + $13}'; }
name_of() { cat "/proc/$1/comm" 2>/dev/null; }
now_us() { echo "${EPOCHREALTIME/./}"; }
share() { awk -v t="$1" -v us="$2" -v hz="$clk_tck" 'BEGIN {printf "%.1f", t / hz / (us / 1e6) * 100}'; }

# settle — the time left out once a state is reached: the view that just
# opened still loads its data and draws it.
settle() { sleep "$BENCH_WARMUP"; }

# measure STATE — one stretch of BENCH_SECONDS: each process's share of one
# core, the sum, and the load average at both ends.
measure() {
  local state=$1 pid tid start end load0 load1 total=0 line="" d
  local -A before=() tbefore=()
  local pids; pids=$(family "$DW_APP_PID")
  for pid in $pids; do
    before[$pid]=$(ticks /proc/$pid)
    if [ -n "$BENCH_THREADS" ]; then
      for tid in /proc/$pid/task/*; do tbefore[$tid]=$(ticks "$tid"); done
    fi
  done
  load0=$(cut -d' ' -f1-3 /proc/loadavg)
  start=$(now_us)
  # The stretch measured is this time itself.
  sleep "$BENCH_SECONDS"
  end=$(now_us)
  load1=$(cut -d' ' -f1-3 /proc/loadavg)
  for pid in $pids; do
    [ -e /proc/$pid ] || continue
    d=$(( $(ticks /proc/$pid) - ${before[$pid]:-0} ))
    total=$((total + d))
    line+=" $(name_of "$pid")=$(share "$d" $((end - start)))%"
  done
  echo "cpu $state:$line together=$(share "$total" $((end - start)))% over $(((end - start) / 1000000)) s; load $load0 -> $load1"
  if [ -n "$BENCH_THREADS" ]; then
    for pid in $pids; do
      for tid in /proc/$pid/task/*; do
        [ -e "$tid" ] || continue
        d=$(( $(ticks "$tid") - ${tbefore[$tid]:-0} ))
        # (A process's first thread bears its name: it is called "main" here.)
        [ "$d" -gt 0 ] && echo "$d $(name_of "$pid")/$([ "${tid##*/}" = "$pid" ] && echo main || cat "$tid/comm" 2>/dev/null)"
      done
    done | sort -rn | head -n 8 | while read -r d who; do
      echo "  thread $who $(share "$d" $((end - start)))%"
    done
  fi
}

# Out of the way: the pointer rests outside the window (no hover state), and
# the web view's process is known.
xdotool mousemove 0 0
# (A process's name is cut to 15 characters.)
web_pid() { for p in $(pgrep -P "$DW_APP_PID"); do case $(name_of "$p") in WebKitWebProc*) echo "$p" ;; esac; done | head -n1; }

if [ -n "$BENCH_MEMORY_MIN" ]; then
  check "the dashboard is shown" probe "find [data-testid=nav-dashboard]"
  web=$(web_pid)
  kb() { awk -v k="$2:" '$1 == k {print $2}' "$1" 2>/dev/null; }
  echo "memory: minute web_rss_kB web_pss_kB native_rss_kB (the dashboard open, no input)"
  begin=$SECONDS
  for minute in $(seq 0 "$BENCH_MEMORY_MIN"); do
    # One sample at the start of each minute, whatever the last one took.
    while [ "$SECONDS" -lt $((begin + minute * 60)) ]; do sleep 1; done
    kill -0 "$web" 2>/dev/null || { echo "memory: the web view's process ended"; break; }
    echo "memory $minute $(kb /proc/$web/status VmRSS) $(kb /proc/$web/smaps_rollup Pss) $(kb /proc/$DW_APP_PID/status VmRSS)"
  done
else
  # (a) The dashboard, where the sign-in lands.
  probe "go dashboard"
  check "the dashboard is shown" wait_until 60 probe "find [data-testid=activity-card]"
  settle
  for _ in $(seq "$BENCH_STRETCHES"); do measure dashboard; done
  # (a') Settings, which opens on its account tab.
  probe "go settings"
  check "the account tab is shown" wait_until 60 probe "find [data-testid=settings-tab-account]"
  xdotool mousemove 0 0
  settle
  for _ in $(seq "$BENCH_STRETCHES"); do measure settings_account; done
  # (b) The focus page with a session running (the first preset, 25 minutes
  # unless the stretches outlast it).
  probe "go focus"
  check "the focus page is shown" wait_until 60 probe "find [data-testid=focus-start]"
  check "a session starts" probe "click [data-testid=focus-start]"
  check "the session runs" wait_until 30 probe "find [data-testid=focus-cancel]"
  xdotool mousemove 0 0
  settle
  for _ in $(seq "$BENCH_STRETCHES"); do measure focus_session; done
  # (c) The same, the window hidden in the tray; once the upload that closing
  # the window starts has been answered.
  uploads() { grep -c 'POST /api/sync 200' "$service_log" 2>/dev/null || true; }
  before=$(uploads)
  close_main_window
  check "the window is hidden" wait_hidden 10
  uploaded() { [ "$(uploads)" -gt "$before" ]; }
  check "the upload at close ends" wait_until 120 uploaded
  settle
  for _ in $(seq "$BENCH_STRETCHES"); do measure focus_session_hidden; done
fi
tray_click "退出 Dayweaver"
check "the application ends" wait_for_exit 20
