# One running copy per data folder. A second start hands over to the running
# copy (which shows its window; a second start with --minimized shows nothing)
# and ends with code 0 without touching the log, the run records or the
# database, also with its lock file replaced or removed: time in a window is
# recorded once, one event per switch. A copy killed with SIGKILL blocks
# nothing: the next start runs at once. The tray switch stored as off starts
# the icon off the panel. A copy with another data folder runs beside the
# first with run records and a log of its own.
zutty -title single-term >/dev/null 2>&1 &
OTHER_PIDS=$!
xmessage -title single-note "single copy test" >/dev/null 2>&1 &
OTHER_PIDS="$OTHER_PIDS $!"
trap 'kill $OTHER_PIDS 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do
  [ -n "$(xdotool search --onlyvisible --name '^single-term$')" ] && [ -n "$(xdotool search --onlyvisible --name '^single-note$')" ] && break
  sleep 0.1
done
activate() { xdotool search --onlyvisible --name "^$1\$" windowactivate --sync >/dev/null 2>&1; }

# another_start [ARGS] — a further start of the program; sets ANOTHER_CODE
# when it ended by itself within 15 s (one that did not is left running, as a
# second copy, and ended with the first).
STRAY=""
another_start() {
  local pid i
  "$DW_APP" "$@" >>"$DW_HOME/another.out" 2>&1 &
  pid=$!
  ANOTHER_CODE=""
  for i in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; ANOTHER_CODE=$?; return 0; fi
    sleep 0.1
  done
  STRAY="$STRAY $pid"
  return 1
}
tray_status() {
  gdbus call --session --dest "$(tray_bus_name)" --object-path /org/ayatana/NotificationItem/dayweaver_main \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Status 2>/dev/null | grep -oE "'[A-Za-z]+'" | tr -d "'"
}
wait_tray_status() {
  local i
  for i in $(seq 50); do [ "$(tray_status)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}

start_app
check "the first start completes" wait_for_log "Dayweaver 启动成功" 30
first=$DW_APP_PID
check "it tracks" wait_for_log "追踪器已启动" 10
check "its tray icon is shown" wait_tray_status Active
close_main_window
check "its window goes to the tray" wait_hidden 5

# Its log folder elsewhere (same data folder): a start that writes a log or a
# run record shows there.
elsewhere=$HOME/elsewhere
HOME=$elsewhere check "a second start ends by itself" another_start
check "with code 0" test "${ANOTHER_CODE:-1}" = 0
check "the running copy shows its window" wait_visible 5
check "the window shown is the running copy's" test "$(xdotool getwindowpid "$(main_window)" 2>/dev/null)" = "$first"
check "the second start wrote no log and no run record" test ! -e "$elsewhere/Library/Logs/dayweaver"
check "the running copy's run record is untouched" \
  test "$(grep -o '"pid": [0-9]*' "$DW_LOG_DIR/last-exit.json")" = "\"pid\": $first"
check "the running copy goes on" kill -0 "$first"

# The lock file replaced while the first copy runs (a backup the user pointed
# at it renames a copy of the database over it), then removed: a further
# start still hands over, and the running copy's log is its own.
lock=$(find "$XDG_DATA_HOME" -name dayweaver.lock | head -n1)
check "the running copy has its lock file" test -n "$lock"
cp "$(dirname "$lock")/dayweaver.db" "$lock.copy" && mv "$lock.copy" "$lock"
check "with the lock file replaced a start ends by itself" another_start
check "with code 0 (replaced)" test "${ANOTHER_CODE:-1}" = 0
rm -f "$lock"
check "with the lock file removed a start ends by itself" another_start
check "with code 0 (removed)" test "${ANOTHER_CODE:-1}" = 0
check "the running copy goes on after both" kill -0 "$first"
check "its log was not started afresh" grep -q "Dayweaver 启动成功" "$DW_LOG"
check "its run record is still its own" \
  test "$(grep -o '"pid": [0-9]*' "$DW_LOG_DIR/last-exit.json")" = "\"pid\": $first"

close_main_window
check "the window goes to the tray again" wait_hidden 5
check "a second start with --minimized ends by itself" another_start --minimized
check "with code 0 too" test "${ANOTHER_CODE:-1}" = 0
# Nothing marks the moment the window would have come: none may show over the
# next three seconds.
no_window() { [ -z "$(xdotool search --onlyvisible --name '^Dayweaver$')" ]; }
check "and shows nothing" holds 3 no_window

# Ten seconds in one window, then three switches. Each window stays in
# front until two of the tracker's samples have found it there (a full
# interval, whatever the machine's pace); the ten seconds are a dwell, timed
# around the steps.
# front APP TITLE — brings TITLE to the front and waits for those two samples
front() {
  local seen; seen=$(samples_of "$1")
  activate "$2"
  wait_until 60 sampled "$1" $((seen + 2)) || fail "two samples find $1 in front"
}
front xmessage single-note
t0=$(date +%s.%N)
activate single-term
ta=$(date +%s.%N)
sleep 10
t1=$(date +%s.%N)
front xmessage single-note
front zutty single-term
front xmessage single-note
kill -TERM "$first" $STRAY
check "the run ends" wait_for_exit 10
for pid in $STRAY; do wait "$pid" 2>/dev/null; done
db=$(find "$HOME" -name dayweaver.db | head -n1)
python3 - "$db" "$t0" "$ta" "$t1" >"$HOME/events.out" <<'PY'
import sqlite3, sys
from datetime import datetime
db, t0, ta, t1 = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
rows = [(a, datetime.fromisoformat(s).timestamp(), datetime.fromisoformat(e).timestamp())
        for a, s, e in sqlite3.connect(db).execute(
            "SELECT app_id, ts_start, ts_end FROM activity_events ORDER BY ts_start")]
since = [r for r in rows if r[1] >= t0 - 0.05]
print("sequence", " ".join(a for a, _, _ in since))
# Seconds stored for the terminal during its ten seconds in front: no more
# than it was in front (half a second for the clocks), no less than the time
# it surely was, less one interval and a tick (the switch is seen at the
# next tick).
stored = sum(max(0.0, min(e, t1) - max(s, t0)) for a, s, e in rows if a == "zutty")
print(f"stored {stored:.1f} least {t1 - ta - 3:.1f} most {t1 - t0 + 0.5:.1f}")
PY
cat "$HOME/events.out"
check "one event per switch" grep -qx "sequence zutty xmessage zutty xmessage" "$HOME/events.out"
read -r _ stored _ least _ most < <(grep '^stored ' "$HOME/events.out")
check "ten seconds in one window are stored once" \
  python3 -c "import sys; sys.exit(0 if ${least:-1} <= ${stored:-0} <= ${most:-0} else 1)"

# A copy killed with SIGKILL: the next start takes over at once. The tray
# switch was stored as off meanwhile.
sqlite3 "$db" "INSERT OR REPLACE INTO settings (key, value) VALUES ('main', '{\"recordWindowTitle\":true,\"recordUrl\":true,\"blacklistedApps\":[],\"blacklistedDomains\":[],\"idleThresholdSeconds\":180,\"sampleIntervalMs\":2000,\"autoStart\":true,\"showTrayIcon\":false}')"
rm -f "$DW_LOG"
start_app --minimized
check "another first start completes" wait_for_log "Dayweaver 启动成功" 30
killed=$DW_APP_PID
kill -KILL "$killed"
wait "$killed" 2>/dev/null
rm -f "$DW_LOG"
t=$(date +%s%N)
start_app --minimized
check "after a SIGKILL the next start completes" wait_for_log "Dayweaver 启动成功" 30
echo "start-up after the SIGKILL took $(( ($(date +%s%N) - t) / 1000000 )) ms"
check "and tracks" wait_for_log "追踪器已启动" 10
check "the killed run is reported as interrupted" grep -q PREVIOUS_RUN_INTERRUPTED "$DW_LOG_DIR/exit-history.jsonl"
check "the stored tray switch keeps the icon off the panel" wait_tray_status Passive
check "it is the running copy now: a further start hands over" another_start --minimized
check "that start ends with 0" test "${ANOTHER_CODE:-1}" = 0

# A copy with another data folder (same home) runs beside it and keeps its
# run records and log with its data: the running copy is not reported
# interrupted, and its log and record stay its own.
interrupted=$(grep -c PREVIOUS_RUN_INTERRUPTED "$DW_LOG_DIR/exit-history.jsonl")
XDG_DATA_HOME=$HOME/other-data "$DW_APP" --minimized >"$HOME/other.out" 2>&1 &
other=$!
OTHER_PIDS="$OTHER_PIDS $other"
other_log() { find "$HOME/other-data" -path '*/logs/dayweaver.log' 2>/dev/null | head -n1; }
started_beside() {
  local i
  for i in $(seq 300); do
    [ -n "$(other_log)" ] && grep -q "Dayweaver 启动成功" "$(other_log)" && return 0
    sleep 0.1
  done
  return 1
}
check "a copy with another data folder starts beside it" started_beside
check "it runs" kill -0 "$other"
check "it keeps its run record with its data" \
  test "$(grep -o '"pid": [0-9]*' "$(dirname "$(other_log)")/last-exit.json")" = "\"pid\": $other"
check "the running copy is not reported interrupted" \
  test "$(grep -c PREVIOUS_RUN_INTERRUPTED "$DW_LOG_DIR/exit-history.jsonl")" = "$interrupted"
check "the running copy's record is its own" \
  test "$(grep -o '"pid": [0-9]*' "$DW_LOG_DIR/last-exit.json")" = "\"pid\": $DW_APP_PID"
check "the running copy's log goes on" grep -q "Dayweaver 启动成功" "$DW_LOG"
kill -TERM "$other"
for _ in $(seq 100); do kill -0 "$other" 2>/dev/null || break; sleep 0.1; done
wait "$other" 2>/dev/null
check "the other copy records its normal end" grep -q '"status": "normal_exit"' "$(dirname "$(other_log)")/last-exit.json"

kill -TERM "$DW_APP_PID"
check "the last run ends" wait_for_exit 10
