# The tracker samples real X11 windows: two applications brought to the front
# in turn by xdotool are recorded with their executables.
start_app --minimized
check "tracking starts" wait_for_log "追踪器已启动" 30

zutty -title "tracker-term" >/dev/null 2>&1 &
TERM_PID=$!
obconf >/dev/null 2>&1 &
OBCONF_PID=$!
sleep 2

activate() { xdotool search --onlyvisible --name "$1" windowactivate --sync >/dev/null 2>&1; }
activate "tracker-term"; sleep 5
activate "Openbox Configuration Manager"; sleep 5
activate "tracker-term"; sleep 5

db=$(find "$HOME" -name dayweaver.db | head -n1)
# app_id|exe_path|events per application, read with the standard library's SQLite.
rows=$(python3 - "$db" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
for app_id, exe, n in con.execute(
    "SELECT a.app_id, a.exe_path, COUNT(e.id) FROM apps a JOIN activity_events e ON e.app_id = a.app_id "
    "GROUP BY a.app_id"):
    print(f"{app_id}|{exe}|{n}")
PY
)
echo "$rows"
# The terminal was in front twice: two events at least.
check "the terminal is recorded with its executable" \
  grep -qE "^zutty\|$(readlink -f "$(command -v zutty)")\|([2-9]|[1-9][0-9]+)$" <<<"$rows"
check "the second application is recorded with its executable" \
  grep -qE "^obconf\|$(readlink -f "$(command -v obconf)")\|[1-9][0-9]*$" <<<"$rows"
screenshot tracker
kill "$TERM_PID" "$OBCONF_PID" 2>/dev/null
