# A logout or a kill is a normal end of the run: SIGTERM, SIGHUP and SIGINT
# close the open event at that moment and write the normal-exit record, and the
# next start reports no interrupted run. Losing the display (the desktop
# session ending under the application) ends it normally as well.
zutty -title "exit-term" >/dev/null 2>&1 &
TERM_PID=$!

db_path() { find "$HOME" -name dayweaver.db | head -n1; }
# The newest event's end, as Unix seconds.
last_event_end() {
  python3 - "$(db_path)" <<'PY'
import sqlite3, sys
from datetime import datetime
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT ts_end FROM activity_events ORDER BY ts_start DESC LIMIT 1").fetchone()
print(datetime.fromisoformat(row[0]).timestamp() if row else 0)
PY
}

for sig in TERM HUP INT; do
  # Each run starts its log afresh: the line looked for must be this run's,
  # not the last one's read before the new run has begun its file.
  rm -f "$DW_LOG"
  start_app --minimized
  check "SIG$sig: tracking starts" wait_for_log "追踪器已启动" 30
  xdotool search --onlyvisible --name "exit-term" windowactivate --sync >/dev/null 2>&1
  # Two ticks with the terminal in front (its event open and carried on), then
  # half an interval (ticks every 2 s): a dwell, so that the signal falls
  # between two ticks; the event must end at the signal, not at the tick
  # before, which is a second or more earlier.
  ticks=$(samples_of zutty)
  check "SIG$sig: two samples find the terminal in front" wait_until 60 sampled zutty $((ticks + 2))
  sleep 1
  sent=$(date +%s.%N)
  kill -s "$sig" "$DW_APP_PID"
  check "SIG$sig: the application ends" wait_for_exit 30
  gone=$(date +%s.%N)
  check "SIG$sig: it ends with code 0" test "${DW_EXIT_CODE:-1}" -eq 0
  check "SIG$sig: the log names the signal" grep -q "收到信号 SIG$sig" "$DW_LOG"
  check "SIG$sig: a normal exit is recorded" grep -q '"status": "normal_exit"' "$DW_LOG_DIR/last-exit.json"
  end=$(last_event_end)
  # Not before the signal, nor after the run was seen to end (a busy machine
  # may take its time over the signal).
  check "SIG$sig: the open event ends at the signal (ended $end, signal $sent)" \
    python3 -c "import sys; sys.exit(0 if $sent - 0.5 < $end <= $gone else 1)"
done
check "no run was reported as interrupted" bash -c "! grep -q PREVIOUS_RUN_INTERRUPTED '$DW_LOG_DIR/exit-history.jsonl'"
check "each run wrote one normal exit" test "$(grep -c '"normal_exit"' "$DW_LOG_DIR/exit-history.jsonl")" -eq 3

# The desktop session ends: the display goes away under the application,
# once it has sampled a window (an event is open).
rm -f "$DW_LOG"
start_app --minimized
check "display lost: tracking starts" wait_for_log "追踪器已启动" 30
check "display lost: the next start reported no interrupted run" \
  bash -c "! grep -q PREVIOUS_RUN_INTERRUPTED '$DW_LOG_DIR/exit-history.jsonl'"
check "display lost: a sample finds a window" wait_for_log '\[trace\] sample exit' 60
kill "$TERM_PID" 2>/dev/null
kill "$XVFB_PID" 2>/dev/null
check "display lost: the application ends" wait_for_exit 10
check "display lost: it ends with code 0" test "${DW_EXIT_CODE:-1}" -eq 0
check "display lost: a normal exit is recorded" grep -q '"detail": "session_ended"' "$DW_LOG_DIR/last-exit.json"
