# Real browsers under a running accessibility bus: Chromium and Firefox ESR on
# local pages, a terminal between them, on a known schedule. Each segment must
# be recorded with its application, domain and page title; the figures printed
# are the longest tick and the time given to the wrong application.
#
# The user turned the desktop's accessibility support on in an earlier run
# ("Authorize"), so the browsers start with their accessibility trees.
unset NO_AT_BRIDGE  # the browsers must load their accessibility bridge
SLOT=${DW_BROWSER_SLOT:-7}  # seconds per segment

pages=$HOME/pages
mkdir -p "$pages"
for p in alpha beta gamma delta; do
  name="$(tr '[:lower:]' '[:upper:]' <<<"${p:0:1}")${p:1} page"
  printf '<!doctype html><html><head><meta charset="utf-8"><title>%s</title></head><body><h1>%s</h1><p>%s</p></body></html>\n' \
    "$name" "$name" "A local page for the tracker." >"$pages/$p.html"
done
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$pages" >/dev/null 2>&1 &
HTTP_PID=$!

gsettings set org.gnome.desktop.interface toolkit-accessibility true
# The accessibility bus of this D-Bus session (the bus launcher also starts the registry).
/usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
A11Y_PID=$!
for _ in $(seq 50); do
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done

# Every log line stamped with the wall clock when it appears (the log is
# written unbuffered, line by line).
mkdir -p "$DW_LOG_DIR"
python3 -u - "$DW_LOG" "$HOME/stamped.log" <<'PY' &
import os, sys, time
src, dst = sys.argv[1], sys.argv[2]
while not os.path.exists(src):
    time.sleep(0.005)
with open(src, "rb") as f, open(dst, "w") as out:
    buf = b""
    while True:
        chunk = f.read()
        if chunk:
            buf += chunk
            *lines, buf = buf.split(b"\n")
            now = time.time()
            for line in lines:
                out.write(f"{now:.3f} {line.decode('utf-8', 'replace')}\n")
            out.flush()
        else:
            time.sleep(0.003)
PY
STAMP_PID=$!

start_app --minimized
check "tracking starts" wait_for_log "追踪器已启动" 30
check "the start-up log says addresses can be read" wait_for_log "权限状态: accessibility=true address_reading=true" 10
check "the session's accessibility flag is on" bash -c \
  "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled | grep -q true"

zutty -title "sched-term" >/dev/null 2>&1 &
TERM_PID=$!
# Chromium builds the tree of its own window only when asked to by this flag.
chromium --no-sandbox --disable-gpu --disable-dev-shm-usage --disable-background-networking --no-first-run \
  --no-default-browser-check --disable-sync --password-store=basic --disable-features=Translate,MediaRouter \
  --force-renderer-accessibility --user-data-dir="$HOME/chromium-profile" --new-window "http://127.0.0.1:$port/alpha.html" >"$HOME/chromium.out" 2>&1 &
CHROMIUM_PID=$!
mkdir -p "$HOME/firefox-profile"
cat >"$HOME/firefox-profile/user.js" <<'JS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("app.update.auto", false);
JS
firefox-esr -profile "$HOME/firefox-profile" -no-remote "http://localhost:$port/beta.html" >"$HOME/firefox.out" 2>&1 &
FIREFOX_PID=$!

wait_window() {
  local i
  for i in $(seq 300); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
check "the terminal window is shown" wait_window "sched-term"
check "Chromium shows the first page" wait_window "Alpha page - Chromium"
check "Firefox ESR shows the first page" wait_window "Beta page .* Mozilla Firefox"

activate() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | xargs -r -I{} xdotool windowactivate --sync {} >/dev/null 2>&1; }
# Each browser in front until the tracker has read its address through its
# accessibility tree (a browser builds it in its own time after the page is
# shown): both are ready before the schedule starts.
db=$(find "$HOME" -name dayweaver.db | head -n1)
read_by_tracker() {
  [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM activity_events WHERE app_id = '$1' AND url_domain = '$2'" 2>/dev/null)" -gt 0 ] 2>/dev/null
}
activate "Alpha page - Chromium"; wait_until 120 read_by_tracker chromium 127.0.0.1
activate "Beta page .* Mozilla Firefox"; wait_until 120 read_by_tracker firefox-esr localhost

schedule=$HOME/schedule.txt
: >"$schedule"
# segment APP DOMAIN TITLE — the segment starts now
segment() { echo "$(date +%s.%N) $1 $2 $3" >>"$schedule"; }
# goto TITLE ADDRESS — types ADDRESS into the front window's address bar until
# the window shows the page TITLE (a window just opened may take the first
# keys before its address bar is ready).
goto() {
  local try
  for try in 1 2 3; do
    xdotool key --clearmodifiers ctrl+l
    xdotool type --delay 10 "$2"; xdotool key Return
    wait_window "$1" && return 0
  done
  return 1
}

# Each segment holds its window in front for SLOT seconds (once the new page
# shows, where it opens one): a dwell, since the schedule is what is
# measured, its times taken as they happen.
activate "sched-term"; segment zutty - -; sleep "$SLOT"
activate "Alpha page - Chromium"; segment chromium 127.0.0.1 "Alpha page"; sleep "$SLOT"
activate "Beta page .* Mozilla Firefox"; segment firefox-esr localhost "Beta page"; sleep "$SLOT"
activate "sched-term"; segment zutty - -; sleep "$SLOT"
# The same Chromium window goes to another page on another host.
activate "Alpha page - Chromium"; segment chromium localhost "Gamma page"
goto "Gamma page - Chromium" "localhost:$port/gamma.html"; sleep "$SLOT"
# A new Firefox window.
activate "Beta page .* Mozilla Firefox"; segment firefox-esr 127.0.0.1 "Delta page"
xdotool key --clearmodifiers ctrl+n
xdotool search --sync --onlyvisible --name "^Mozilla Firefox$" windowactivate --sync >/dev/null 2>&1
goto "Delta page .* Mozilla Firefox" "http://127.0.0.1:$port/delta.html"; sleep "$SLOT"
activate "sched-term"; segment zutty - -; sleep "$SLOT"
echo "$(date +%s.%N) end - -" >>"$schedule"
screenshot browsers

# The last segment reaches the database at the tracker's next tick: the
# events are read once they cover the schedule's end.
caught_up() {
  python3 - "$db" "$(awk '$2 == "end" {print $1}' "$schedule")" <<'PY'
import sqlite3, sys
from datetime import datetime
ends = [datetime.fromisoformat(e).timestamp() for (e,) in sqlite3.connect(sys.argv[1]).execute(
    "SELECT ts_end FROM activity_events WHERE ts_end IS NOT NULL")]
sys.exit(0 if ends and max(ends) >= float(sys.argv[2]) else 1)
PY
}
check "the tracker has recorded the whole schedule" wait_until 60 caught_up
report=$(python3 - "$db" "$schedule" "$HOME/stamped.log" <<'PY'
import re, sqlite3, sys
from datetime import datetime
db, schedule, stamped = sys.argv[1:4]

def ts(text):
    return datetime.fromisoformat(text).timestamp()

segs = []
for line in open(schedule):
    at, app, domain, title = line.rstrip("\n").split(" ", 3)
    segs.append((float(at), app, None if domain == "-" else domain, None if title == "-" else title))
con = sqlite3.connect(db)
events = [(ts(s), ts(e), a, d, t) for s, e, a, d, t in con.execute(
    "SELECT ts_start, ts_end, app_id, url_domain, page_title FROM activity_events ORDER BY ts_start")]

for s, e, a, d, t in events:
    print(f"event {s:.2f}-{e:.2f} {a}|{d}|{t}")
interval = 2.0
wrong_total = 0.0
wrong_max = 0.0
switches = len(segs) - 1
for i, (start, app, domain, title) in enumerate(segs[:-1]):
    end = segs[i + 1][0]
    wrong = sum(max(0.0, min(e, end) - max(s, start)) for s, e, a, _, _ in events if a != app)
    wrong_total += wrong
    wrong_max = max(wrong_max, wrong)
    # What the segment settled on: the event that covers its last quarter.
    probe = end - (end - start) / 4
    found = [ev for ev in events if ev[0] <= probe < ev[1]]
    got = found[0][2:] if found else ("-", None, None)
    ok = got[0] == app and (domain is None or got[1] == domain) and (title is None or got[2] == title)
    print(f"segment {i + 1} {'ok' if ok else 'bad'} want={app}|{domain}|{title} got={got[0]}|{got[1]}|{got[2]} "
          f"wrong_app_s={wrong:.2f}")

# Ticks: "sample enter" to "sample exit", from the stamped log.
ticks = []
enter = None
app = "-"
for line in open(stamped):
    at, text = line.split(" ", 1)
    if "[trace] sample enter" in text:
        enter = float(at)
        app = "-"
    elif "[trace] sample got_window" in text:
        m = re.search(r'app_id=Some\("([^"]*)"\)', text)
        app = m.group(1) if m else "-"
    elif "[trace] sample exit" in text and enter is not None:
        ticks.append((float(at) - enter, app))
        enter = None
longest = max(ticks, default=(0.0, "-"))
longest_browser = max((t for t in ticks if t[1] in ("chromium", "firefox-esr")), default=(0.0, "-"))
print(f"figure ticks={len(ticks)} longest_tick_ms={longest[0] * 1000:.0f} ({longest[1]}) "
      f"longest_browser_tick_ms={longest_browser[0] * 1000:.0f} ({longest_browser[1]})")
print(f"figure switches={switches} wrong_app_s={wrong_total:.2f} wrong_app_max_switch_s={wrong_max:.2f} interval_s={interval:.1f}")
PY
)
echo "$report"
n=0
while read -r line; do
  n=$((n + 1))
  check "segment $n is recorded as scheduled" grep -q "^segment $n ok " <<<"$line"
done < <(grep '^segment ' <<<"$report")
# A browser tick must not wait on the browser: it waits at most 100 ms for an
# address and otherwise goes on with the last one (a browser that does not
# answer once held a tick for 17 s). The bound leaves room for a machine busy
# with other sessions side by side; the first tick of any new application also
# renders its icon, which is not the browser's doing.
longest=$(grep -oE 'longest_browser_tick_ms=[0-9]+' <<<"$report" | cut -d= -f2)
check "no tick in a browser takes a second or more (longest ${longest:-?} ms)" test "${longest:-99999}" -lt 1000
# One interval: the pause between ticks (2 s) and a tick's own time (under a second).
per_switch=$(grep -oE 'wrong_app_max_switch_s=[0-9.]+' <<<"$report" | cut -d= -f2)
check "at most one interval per switch goes to the wrong application (at most ${per_switch:-?} s)" \
  python3 -c "import sys; sys.exit(0 if float('${per_switch:-99}') <= 3.0 else 1)"

kill "$CHROMIUM_PID" "$FIREFOX_PID" "$TERM_PID" "$HTTP_PID" "$STAMP_PID" "$A11Y_PID" 2>/dev/null
wait "$CHROMIUM_PID" "$FIREFOX_PID" 2>/dev/null || true
