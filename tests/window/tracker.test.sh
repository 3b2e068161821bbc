# The tracker samples real X11 windows: two applications brought to the front
# in turn by xdotool are recorded with their executables.
start_app --minimized
check "tracking starts" wait_for_log "追踪器已启动" 30

zutty -title "tracker-term" >/dev/null 2>&1 &
TERM_PID=$!
obconf >/dev/null 2>&1 &
OBCONF_PID=$!
# Both windows up before the first turn (a busy machine maps them late).
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "tracker-term" >/dev/null 2>&1 &&
    xdotool search --onlyvisible --name "Openbox Configuration Manager" >/dev/null 2>&1 && break
  sleep 0.2
done

# turn TITLE APP — brings TITLE to the front and keeps it there until two of
# the tracker's samples have found APP in front (a full interval, at any pace).
turn() {
  local seen; seen=$(samples_of "$2")
  xdotool search --onlyvisible --name "$1" windowactivate --sync >/dev/null 2>&1
  wait_until 60 sampled "$2" $((seen + 2)) || fail "two samples find $2 in front"
}
turn "tracker-term" zutty
turn "Openbox Configuration Manager" obconf
turn "tracker-term" zutty

db=$(find "$HOME" -name dayweaver.db | head -n1)
# app_id|exe_path|events per application, read with the standard library's SQLite.
read_rows() {
  rows=$(python3 - "$db" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
for app_id, exe, n in con.execute(
    "SELECT a.app_id, a.exe_path, COUNT(e.id) FROM apps a JOIN activity_events e ON e.app_id = a.app_id "
    "GROUP BY a.app_id"):
    print(f"{app_id}|{exe}|{n}")
PY
)
}
# The terminal was in front twice: two events at least.
terminal_recorded() { grep -qE "^zutty\|$(readlink -f "$(command -v zutty)")\|([2-9]|[1-9][0-9]+)$" <<<"$rows"; }
second_recorded() { grep -qE "^obconf\|$(readlink -f "$(command -v obconf)")\|[1-9][0-9]*$" <<<"$rows"; }
# The last turn is stored at a tick of the tracker's, in its own time.
both_recorded() { read_rows && terminal_recorded && second_recorded; }
wait_until 60 both_recorded
echo "$rows"
check "the terminal is recorded with its executable" terminal_recorded
check "the second application is recorded with its executable" second_recorded

# Each application's icon is saved beside the database as the desktop's icon
# for it, at 32 pixels: the theme's own 32-pixel file for the terminal, the
# second application's only picture scaled down.
icon_of() { sqlite3 "$db" "SELECT icon_path FROM apps WHERE app_id = '$1'"; }
# like PNG REFERENCE — the PNG is a 32x32 picture and differs from REFERENCE
# (scaled to 32x32) by less than 8 % (root mean square over the channels).
like() {
  [ -s "$1" ] && [ "$(identify -format '%m %wx%h' "$1" 2>/dev/null)" = "PNG 32x32" ] || return 1
  convert "$2" -background none -resize 32x32 "$HOME/reference.png"
  local d; d=$(compare -metric RMSE "$1" "$HOME/reference.png" null: 2>&1 | sed -E 's/.*\(([0-9.e-]+)\).*/\1/')
  echo "  $(basename "$1"): differs by $d from $2"
  python3 -c "import sys; sys.exit(0 if float('$d') < 0.08 else 1)"
}
check "the terminal's icon is the theme's" like "$(icon_of zutty)" /usr/share/icons/hicolor/32x32/apps/zutty.png
check "the second application's icon is its picture" like "$(icon_of obconf)" /usr/share/pixmaps/obconf.png
check "and not the terminal's" bash -c "! cmp -s '$(icon_of zutty)' '$(icon_of obconf)'"
screenshot tracker
kill "$TERM_PID" "$OBCONF_PID" 2>/dev/null
