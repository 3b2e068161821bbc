# Helpers for real-window tests (sourced by session.sh).
DW_LOG_DIR=$HOME/Library/Logs/dayweaver
DW_LOG=$DW_LOG_DIR/dayweaver.log
DW_APP_PID=""

pass() { echo "pass $1" >>"$DW_RESULT"; echo "PASS $1"; }
fail() { echo "fail $1" >>"$DW_RESULT"; echo "FAIL $1${2:+: $2}"; }
# check NAME COMMAND... — one case
check() {
  local name=$1; shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

start_app() {
  "$DW_APP" "$@" >"$HOME/app.out" 2>&1 &
  DW_APP_PID=$!
}

# wait_for_log PATTERN [SECONDS] — true once the log has a line matching PATTERN
wait_for_log() {
  local pattern=$1 limit=${2:-20} i
  for i in $(seq $((limit * 10))); do
    grep -qE -- "$pattern" "$DW_LOG" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# wait_until SECONDS COMMAND... — true once COMMAND succeeds, tried every
# tenth of a second until SECONDS have passed (for state another process
# writes in its own time: a file, a keyring entry, a database row)
wait_until() {
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.1; done
}

# wait_for_exit [SECONDS] — true once the application process has ended
wait_for_exit() {
  local limit=${1:-10} i
  for i in $(seq $((limit * 10))); do
    kill -0 "$DW_APP_PID" 2>/dev/null || { wait "$DW_APP_PID" 2>/dev/null; DW_EXIT_CODE=$?; return 0; }
    sleep 0.1
  done
  return 1
}

main_window() { xdotool search --onlyvisible --name '^Dayweaver$' 2>/dev/null | head -n1; }
window_visible() { [ -n "$(main_window)" ]; }

close_main_window() {
  local w; w=$(main_window)
  [ -n "$w" ] || return 1
  xdotool windowactivate --sync "$w" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+F4
}

screenshot() { import -window root "$DW_ARTIFACTS/$1.png" 2>/dev/null; }

# Resident memory (kB) of the application and the web-view processes it started.
app_rss_kb() {
  local total=0 pid
  for pid in $DW_APP_PID $(pgrep -P "$DW_APP_PID"); do
    total=$((total + $(awk '/^VmRSS/ {print $2}' /proc/"$pid"/status 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# The tray: the test acts as the tray host and talks to the exported menu.
tray_bus_name() {
  local name
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.ListNames | grep -oE "':1\.[0-9]+'" | tr -d "'"); do
    # Some peers (the accessibility services) answer introspection on any path:
    # only the one exporting the status-notifier interface is the tray.
    if gdbus introspect --session --dest "$name" --object-path /org/ayatana/NotificationItem/dayweaver_main \
        2>/dev/null | grep -q 'interface org.kde.StatusNotifierItem'; then echo "$name"; return 0; fi
  done
  return 1
}
tray_menu_layout() {
  gdbus call --session --dest "$(tray_bus_name)" --object-path /org/ayatana/NotificationItem/dayweaver_main/Menu \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []'
}
# tray_item_id LABEL — the menu id of the item showing LABEL
tray_item_id() {
  tray_menu_layout | grep -oE "\(([0-9]+), \{[^}]*'label': <'[^']*'>" | grep -F "'label': <'$1'>" \
    | head -n1 | sed -E 's/^\(([0-9]+),.*/\1/'
}
tray_click() {
  local id; id=$(tray_item_id "$1")
  [ -n "$id" ] || return 1
  gdbus call --session --dest "$(tray_bus_name)" --object-path /org/ayatana/NotificationItem/dayweaver_main/Menu \
    --method com.canonical.dbusmenu.Event -- "$id" "'clicked'" '<int32 0>' 'uint32 0' >/dev/null
}

# wait_visible [SECONDS] / wait_hidden [SECONDS] — the main window's state
wait_visible() {
  local i
  for i in $(seq $((${1:-10} * 10))); do window_visible && return 0; sleep 0.1; done
  return 1
}
wait_hidden() {
  local i
  for i in $(seq $((${1:-10} * 10))); do window_visible || return 0; sleep 0.1; done
  return 1
}
tray_has_label() { tray_menu_layout | grep -qF "'label': <'$1'>"; }

# start_service_with_account — starts the local web service on the address the
# application was built with (stopped when the session ends) and registers the
# account tester@example.com / tester-password with the code it prints.
start_service_with_account() {
  svc_url=$(grep -oE 'DAYWEAVER_WEB_SERVICE_URL:STRING=.*' "$DW_ROOT/${BUILD_DIR:-build}/CMakeCache.txt" | cut -d= -f2)
  svc_port=${svc_url##*:}
  mkdir -p "$HOME/service"
  "$DW_ROOT/${BUILD_DIR:-build}/service/dayweaver-service" --port "$svc_port" --data "$HOME/service" >"$HOME/service.out" 2>&1 &
  SVC_PID=$!
  trap 'kill $SVC_PID 2>/dev/null; cleanup' EXIT
  wait_until 30 grep -q "listening on" "$HOME/service.out"
  post() { curl -s -o /dev/null -w '%{http_code}' -X POST "$svc_url$1" -H 'Content-Type: application/json' -d "$2"; }
  post /api/verification/send '{"email":"tester@example.com","type":"register"}' >/dev/null
  code=$(grep -oE 'verification code for tester@example.com \(register\): [0-9]{6}' "$HOME/service.out" | tail -n1 | grep -oE '[0-9]{6}$')
  check "the test account is registered" test "$(post /api/desktop/auth/register \
      "{\"email\":\"tester@example.com\",\"password\":\"tester-password\",\"name\":\"Tester\",\"verificationCode\":\"$code\"}")" = 200
}

# first_run — a first run in the tray makes the database, then ends; sets db
# to its path.
first_run() {
  start_app --minimized
  check "start-up completes" wait_for_log "Dayweaver 启动成功" 30
  tray_click "退出 Dayweaver"
  check "the first run ends" wait_for_exit 10
  db=$(find "$HOME" -name dayweaver.db 2>/dev/null | head -n1)
}

# history_on_service DAYS — a first run (its onboarding marked done), the
# local service with the test account, and DAYS days of a first machine's
# history uploaded to it (year.py), which signing in then restores; sets db,
# svc_url and service_log.
history_on_service() {
  first_run
  sqlite3 "$db" "INSERT INTO settings (key, value) VALUES ('onboarding_completed', '2026-01-01T00:00:00.000Z')"
  start_service_with_account
  service_log=$HOME/service/dayweaver-service.log
  local seeded
  seeded=$(python3 "$DW_ROOT/tests/window/year.py" "$svc_url" tester@example.com tester-password "$1")
  check "the first machine's history is on the service ($seeded)" test -n "$seeded"
}

# open_window [ARGS...] — starts the application (its web console copied to
# its output) and waits for the page; sets w to the window and WIDTH, HEIGHT
# to its size.
open_window() {
  export DAYWEAVER_WEB_CONSOLE=1
  start_app "$@"
  check "the second start completes" wait_for_log "Dayweaver 启动成功" 30
  check "the window is shown" wait_visible 30
  check "the page is up" wait_for_log "frontend.lifecycle_installed" 30
  w=$(main_window)
  xdotool windowactivate --sync "$w" >/dev/null 2>&1
  eval "$(xdotool getwindowgeometry --shell "$w")"
}

# probe COMMAND — runs COMMAND in the page through tests/window/probe.js (the
# application started with DAYWEAVER_TEST_PROBE set to it) and leaves the
# answer (JSON) in $answer; false when the page does not answer in thirty
# seconds (a busy machine may take its time over "check") or the command failed. Events the probe listens for are not answers, nor is
# a late answer to an earlier command.
answer=$HOME/answer.json
probe() { probe_send "$1" && probe_answer; }
# probe_send COMMAND, then probe_answer — the same in two steps, for a test
# that acts while the page works on the command.
probe_send() {
  probe_before=$(grep -c '\[dwprobe\] ' "$DW_LOG")
  # "after MS COMMAND" is answered as COMMAND.
  probe_cmd=$1
  while [[ $probe_cmd == "after "*" "* ]]; do probe_cmd=${probe_cmd#after }; probe_cmd=${probe_cmd#* }; done
  xdotool key --clearmodifiers F9
  xdotool type --delay 4 -- "$1"
  xdotool key Return
}
probe_answer() {
  local until=$((SECONDS + ${1:-30}))
  : >"$answer"
  while [ "$SECONDS" -le "$until" ]; do
    if [ "$(grep -c '\[dwprobe\] ' "$DW_LOG")" -gt "$probe_before" ]; then
      grep '\[dwprobe\] ' "$DW_LOG" | tail -n +$((probe_before + 1)) | sed 's/.*\[dwprobe\] //' \
        | jq -cR --arg c "$probe_cmd" 'fromjson? | select(type == "object" and .cmd == $c)' 2>/dev/null | head -n1 >"$answer"
      [ -s "$answer" ] && break
    fi
    sleep 0.05
  done
  [ -s "$answer" ] && [ "$(jq -r .ok "$answer" 2>/dev/null)" = true ]
}
# where_still SELECTOR — its centre (in $answer) once two measures in a row
# agree: on a busy machine the view may still be sliding into place, or a
# late part of it may still push it down, when one measure gives up waiting.
where_still() {
  local last="" now
  for _ in $(seq 20); do
    probe "where $1" || return 1
    now=$(jq -c '[.x, .y]' "$answer")
    [ "$now" = "$last" ] && return 0
    last=$now
  done
  return 1
}
# wait_for_event EVENT PAYLOAD [SECONDS] — true once the probe logged EVENT
# with PAYLOAD (JSON) after "probe listen EVENT"
wait_for_event() {
  wait_for_log "\\[dwprobe\\] \\{\"event\":\"$1\",\"payload\":$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$2")\\}" "${3:-10}"
}

# wait_for_form — true once the sign-in form is on screen (a window opened
# with the probe; a fresh home builds its font cache first, and a busy
# machine paints late).
wait_for_form() {
  local i
  for i in $(seq 60); do probe "find input[name=email]" && return 0; sleep 0.5; done
  return 1
}

# sign_in — signs in as the test account on the sign-in page of a window
# opened with the probe; true once the frame is shown.
sign_in() {
  local i
  wait_for_form
  probe "focus input[name=email]" && xdotool type --delay 15 "tester@example.com"
  probe "focus input[name=password]" && xdotool type --delay 15 "tester-password"
  probe "click [data-testid=agree-box]"
  probe "click [data-testid=login-submit]"
  for i in $(seq 60); do probe "find [data-testid=nav-dashboard]" && return 0; sleep 0.5; done
  return 1
}

# where_called — "FILE line N" of the test line that called the helper calling this
where_called() { echo "${BASH_SOURCE[2]##*/} line ${BASH_LINENO[1]}"; }

# window_settled [SECONDS] — true once the main window shows a drawn page that
# holds still: two pictures of it a quarter of a second apart differ in fewer
# than 1500 pixels (the frame's own figures may tick) and show more than 500
# colours (a page not yet drawn, or still without its fonts, shows a handful).
# For a photograph or a click at fixed coordinates in a window without the
# probe; a busy machine paints late, so the bound is generous. When the window
# does not get there in time, the test fails here (what comes next would act
# on, or photograph, a blank or moving window).
window_settled() {
  local until=$((SECONDS + ${1:-60})) win n k a=$HOME/settled-a.miff b=$HOME/settled-b.miff
  rm -f "$a" "$b"
  while [ "$SECONDS" -lt "$until" ]; do
    win=$(main_window)
    if [ -n "$win" ] && import -window "$win" "$b" 2>/dev/null; then
      if [ -s "$a" ]; then
        n=$(compare -metric AE -fuzz 3% "$a" "$b" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)
        k=$(convert "$b" -format %k info: 2>/dev/null)
        if [ "${n:-x}" -lt 1500 ] 2>/dev/null && [ "${k:-0}" -gt 500 ] 2>/dev/null; then
          rm -f "$a" "$b"
          return 0
        fi
      fi
      mv -f "$b" "$a"
    fi
    sleep 0.25
  done
  rm -f "$a" "$b"
  fail "the window is drawn and holds still ($(where_called))" "last look: ${n:-no picture} pixels changed, ${k:-no} colours"
  return 1
}

# page_settled [SECONDS] — true once the page is drawn as the probe's "check"
# measures it (fonts, data and images in, no spinner, the fades and slides
# that were under way at their end, boxes in place; a running clock does not
# hold it up); the window must be in front for the probe's keys. When it does
# not get there in time, the test fails here, with what the page still waited for.
page_settled() {
  wait_until "${1:-60}" probe "check settled" && return 0
  fail "the page settles ($(where_called))" "$(unsettled)"
  return 1
}
# unsettled — why the last "check" or "where" was not ok
unsettled() {
  if [ -s "$answer" ]; then jq -r '"the page did not settle in \(.waited // "?") ms: \(.why // "?")"' "$answer"; else echo "the page did not answer"; fi
}

# focused X Y — clicks the field at X,Y of the main window ($w) and waits
# until the page has drawn it focused (its border changes): the web view
# takes clicks and keys in queues of their own, and a key sent before the
# page has taken the click goes elsewhere.
focused() {
  local area="400x40+$(($1 - 200))+$(($2 - 20))" ok
  import -window "$w" -crop "$area" +repage "$HOME/field-before.miff" 2>/dev/null
  xdotool mousemove --window "$w" "$1" "$2" click 1
  wait_until 30 redrawn "$area"
  ok=$?
  rm -f "$HOME/field-before.miff" "$HOME/field-now.miff"
  return $ok
}
# redrawn AREA — the window's picture in AREA (WxH+X+Y) differs from the one
# focused took before its click
redrawn() {
  import -window "$w" -crop "$1" +repage "$HOME/field-now.miff" 2>/dev/null
  [ "$(compare -metric AE -fuzz 3% "$HOME/field-before.miff" "$HOME/field-now.miff" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)" -gt 50 ] 2>/dev/null
}

# samples_of APP — how many of the tracker's samples so far found APP in
# front; sampled APP COUNT — true once that is at least COUNT. A window is
# known to be recorded once a sample has seen it, whatever the machine's pace.
samples_of() { grep -acF "[trace] sample got_window app_id=Some(\"$1\")" "$DW_LOG" 2>/dev/null || true; }
sampled() { [ "$(samples_of "$1")" -ge "$2" ] 2>/dev/null; }

# upload_kept DB — true once an upload has ended in DB: its cursor is kept
# in the settings after its last body was answered.
upload_kept() { sqlite3 "$1" "SELECT value FROM settings WHERE key = 'sync_upload_cursor'" 2>/dev/null | grep -q '"cursor"'; }

# holds SECONDS COMMAND... — true when COMMAND succeeds at every try over
# SECONDS (every tenth of a second). For what must not happen where nothing
# marks the moment it would have: the time watched is what is checked, and a
# fault that shows at any moment of it fails at once.
holds() {
  local until=$((${EPOCHREALTIME/./} + $1 * 1000000)); shift
  while [ "${EPOCHREALTIME/./}" -lt "$until" ]; do "$@" || return 1; sleep 0.1; done
  "$@"
}
