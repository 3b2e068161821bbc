# time limit: 600
# A program whose file name is not UTF-8: a copy of xmessage named "caf" and
# the Latin-1 byte of é (0xE9), in front for a few ticks twice, with the
# application's own window between. The tracker stores it as "caf\uFFFD":
# every text in the database is valid UTF-8, the application's lists name
# it, and a round trip through the local service (sign-in and upload on this
# machine, then a second copy with data folders of its own signs into the
# same account and restores) brings its app and every one of its events to
# the second machine.
first_run
db_one=$db
sqlite3 "$db_one" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
start_service_with_account
service_log=$HOME/service/dayweaver-service.log
count_in_service_log() { grep -c "$1" "$service_log" 2>/dev/null || true; }

# The program, under its byte name, in a folder of the session's.
raw_name=caf$'\xe9'
mended=caf$'\xef\xbf\xbd'
mkdir -p "$HOME/bin" && cp /usr/bin/xmessage "$HOME/bin/$raw_name"
"$HOME/bin/$raw_name" -title foreign-note "a program named by a byte" >/dev/null 2>&1 &
NOTE_PID=$!
trap 'kill $SVC_PID $NOTE_PID 2>/dev/null; cleanup' EXIT
note_shown() { [ -n "$(xdotool search --onlyvisible --name '^foreign-note$' 2>/dev/null)" ]; }
check "the program named by a byte shows its window" wait_until 20 note_shown

export DAYWEAVER_TEST_PROBE=$DW_ROOT/tests/window/probe.js
open_window
check "the sign-in form is on screen" wait_for_form

# sql DB QUERY — one value (a reader beside the running application)
sql() { sqlite3 -cmd '.timeout 5000' "$1" "$2"; }
# The app of the latest event, and how long the latest event of the program
# has lasted (seconds, whole).
latest_app() { sql "$db_one" "SELECT app_id FROM activity_events ORDER BY ts_start DESC, rowid DESC LIMIT 1"; }
program_events() { sql "$1" "SELECT COUNT(*) FROM activity_events WHERE app_id = '$mended'"; }
latest_program_secs() {
  sql "$db_one" "SELECT CAST((julianday(ts_end) - julianday(ts_start)) * 86400 AS INTEGER) FROM activity_events
    WHERE app_id = '$mended' ORDER BY ts_start DESC LIMIT 1"
}
sampled_a_while() { [ "$(program_events "$db_one")" -gt "$1" ] && [ "$(latest_program_secs)" -ge 4 ]; }
left_it() { local a; a=$(latest_app); [ -n "$a" ] && [ "$a" != "$mended" ]; }
# Two turns: the program in front for a few ticks, then the application's window.
for turn in 1 2; do
  before=$(program_events "$db_one")
  xdotool search --onlyvisible --name '^foreign-note$' windowactivate --sync >/dev/null 2>&1
  check "turn $turn: the program is sampled in front for a few ticks" wait_until 60 sampled_a_while "$before"
  xdotool windowactivate --sync "$w" >/dev/null 2>&1
  check "turn $turn: switching away ends its event" wait_until 60 left_it
done
screenshot foreign-names

# utf8_report DB — each table.column holding text that is not UTF-8, with the
# number of such values and the first one; nothing when all is valid.
utf8_report() {
  python3 - "$1" <<'PY'
import sqlite3, sys
con = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True, timeout=10)
con.text_factory = bytes
tables = [r[0].decode() for r in con.execute(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")]
for t in tables:
    for col in [r[1].decode() for r in con.execute(f'PRAGMA table_info("{t}")')]:
        bad = []
        for (v,) in con.execute(f'SELECT "{col}" FROM "{t}" WHERE typeof("{col}") = \'text\''):
            try:
                v.decode("utf-8", "strict")
            except UnicodeDecodeError:
                bad.append(v)
        if bad:
            print(f"{t}.{col}: {len(bad)} ({bad[0]!r})", end="; ")
PY
}
report=$(utf8_report "$db_one")
check "every stored text is valid UTF-8${report:+ (not: $report)}" test -z "$report"
check "the program's app is stored under its mended name with its mended path" test \
  "$(sql "$db_one" "SELECT process_name || '|' || exe_path FROM apps WHERE app_id = '$mended'")" = "$mended|$HOME/bin/$mended"

# lists_every_app COMMAND — the command's list names every app the database holds
stored_apps=$(sql "$db_one" "SELECT app_id FROM apps ORDER BY app_id" | jq -Rsc 'split("\n") | map(select(. != ""))')
lists_every_app() {
  probe "invoke $1" || return 1
  listed=$(jq -c '[.result[].appId] | sort' "$answer")
  echo "  $1: $listed of $stored_apps"
  [ "$(jq -c --argjson all "$stored_apps" --arg m "$mended" \
        '[.result[].appId] as $l | ($all - $l) == [] and ($l | index($m)) != null' "$answer")" = true ]
}
check "get_all_apps lists the program with every other app" lists_every_app get_all_apps
check "get_detected_apps lists it too" lists_every_app get_detected_apps

# The round trip: this machine signs in and uploads.
events_one=$(program_events "$db_one")
uploads_before=$(count_in_service_log 'POST /api/sync 200')
check "the first machine signs in" sign_in
uploaded() { [ "$(count_in_service_log 'POST /api/sync 200')" -gt "$uploads_before" ]; }
check "the first machine uploads" wait_until 120 uploaded
grep -o 'sync from .*' "$service_log" | sed 's/^/  /'
check "no event of the program was added meanwhile" test "$(program_events "$db_one")" = "$events_one"

# What the service holds of the first machine, read with a session of its own.
token=$(curl -s -X POST "$svc_url/api/desktop/auth/login" -H 'Content-Type: application/json' \
  -d '{"email":"tester@example.com","password":"tester-password"}' | jq -r .token)
get() { curl -s "$svc_url$1" -H "Authorization: Bearer $token"; }
device=$(get /api/sync/devices | jq -r '.devices[0].deviceId')
held_apps=$(get "/api/sync/data?type=apps&deviceId=$device" | jq -c '[.records[].appId] | sort')
held_events=$(get "/api/sync/data?type=events&deviceId=$device" | jq --arg m "$mended" '[.records[] | select(.appId == $m)] | length')
echo "  the service holds of $device: apps $held_apps, $held_events events of the program"
check "the service holds the program's app" \
  test "$(jq --arg m "$mended" 'index($m) != null' <<<"$held_apps")" = true
check "and its $events_one events" test "$held_events" = "$events_one"

tray_click "退出 Dayweaver"
check "the first machine's run ends" wait_for_exit 20
kill "$NOTE_PID" 2>/dev/null
wait "$NOTE_PID" 2>/dev/null

# The second machine: the same program, its data, configuration and cache in
# folders of its own (its log then goes with its data).
two=$HOME/machine-two
export XDG_DATA_HOME=$two/data XDG_CONFIG_HOME=$two/config XDG_CACHE_HOME=$two/cache XDG_STATE_HOME=$two/state
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
DW_LOG=$XDG_DATA_HOME/com.dayweaver.desktop/logs/dayweaver.log
start_app --minimized
check "the second machine's first start completes" wait_for_log "Dayweaver 启动成功" 30
tray_click "退出 Dayweaver"
check "the second machine's first run ends" wait_for_exit 10
db_two=$(find "$two" -name dayweaver.db 2>/dev/null | head -n1)
check "the second machine has a database of its own" test -n "$db_two"
sqlite3 "$db_two" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
open_window
downloads_before=$(count_in_service_log 'GET /api/sync/download 200')
uploads_before=$(count_in_service_log 'POST /api/sync 200')
check "the second machine signs in" sign_in
restored() { [ "$(count_in_service_log 'GET /api/sync/download 200')" -gt "$downloads_before" ] && uploaded; }
check "the second machine restores, then uploads" wait_until 180 restored
check "the program's app arrives" test "$(sql "$db_two" "SELECT COUNT(*) FROM apps WHERE app_id = '$mended'")" = 1
check "with its $events_one events (the second machine has $(program_events "$db_two"))" \
  test "$(program_events "$db_two")" = "$events_one"
report=$(utf8_report "$db_two")
check "every text the second machine stored is valid UTF-8${report:+ (not: $report)}" test -z "$report"
tray_click "退出 Dayweaver"
check "the second machine's run ends" wait_for_exit 20
