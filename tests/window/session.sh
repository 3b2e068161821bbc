#!/usr/bin/env bash
# One test file's session: a fresh home, a virtual display, then a D-Bus
# session started inside them (so that every service the bus starts on demand
# - settings store, notification server, accessibility bus - lives in this
# home and on this display), a window manager, the helpers of lib.sh and the
# test file.
set -uo pipefail
test_file=$1

if [ -z "${DW_IN_BUS:-}" ]; then
  export DW_HOME=$(mktemp -d)
  export HOME=$DW_HOME
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$HOME/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # What the session's programs put in the temporary folder (a browser's
  # singleton socket, say) goes with the home when the session ends.
  export TMPDIR=$HOME/tmp
  mkdir -p "$TMPDIR"
  # No Secret Service unless a test starts one itself: the session's own
  # service files, which the bus reads before the system's, start nothing for
  # its names (so no keyring asks for a password on the display either).
  mkdir -p "$XDG_DATA_HOME/dbus-1/services"
  for name in org.freedesktop.secrets org.gnome.keyring org.freedesktop.impl.portal.Secret; do
    printf '[D-BUS Service]\nName=%s\nExec=/bin/false\n' "$name" >"$XDG_DATA_HOME/dbus-1/services/$name.service"
  done
  # Whatever bus the caller had is not this session's.
  unset DBUS_SESSION_BUS_ADDRESS
  export NO_AT_BRIDGE=1
  export DAYWEAVER_LOG=${DAYWEAVER_LOG:-debug}

  outer_cleanup() {
    # After a failure (or running out of time) the application's log and
    # output go beside the screenshots.
    if grep -q '^fail ' "$DW_RESULT" 2>/dev/null || [ -n "$timed_out" ]; then
      local keep=$DW_ARTIFACTS/$(basename "$test_file" .test.sh)-logs
      mkdir -p "$keep"
      cp "$HOME/app.out" "$HOME/Library/Logs/dayweaver/dayweaver.log" "$HOME/service.out" "$keep/" 2>/dev/null
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$DW_HOME"
  }
  trap outer_cleanup EXIT
  # Out of time, the whole session is told to end: this part waits for the
  # test's own cleanup before it removes the home.
  timed_out=""
  trap 'timed_out=1' TERM
  # The server picks a free display itself and names it once it takes
  # connections (in a namespace of its own the first, :0), so sessions
  # started side by side never reach for the same one.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$DW_HOME/display" >"$DW_HOME/xvfb.out" 2>&1 &
  export XVFB_PID=$!
  display=""
  for _ in $(seq 300); do
    display=$(head -n1 "$DW_HOME/display" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "fail the virtual display starts" >>"$DW_RESULT"
    echo "FAIL the virtual display starts: $(grep -v '^$' "$DW_HOME/xvfb.out" | tail -n 3 | tr '\n' ' ')"
    exit 1
  fi
  export DISPLAY=:$display

  DW_IN_BUS=1 dbus-run-session -- bash "$0" "$test_file"
  exit $?
fi

openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
# The window manager manages the screen once it names itself on the root
# window; windows mapped before that would go undecorated and unfocused.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 300); do
  wm_up && break
  kill -0 "$OPENBOX_PID" 2>/dev/null || break
  sleep 0.1
done
if ! wm_up; then
  echo "fail the window manager starts" >>"$DW_RESULT"
  echo "FAIL the window manager starts"
fi

cleanup() {
  [ -n "${DW_APP_PID:-}" ] && kill "$DW_APP_PID" 2>/dev/null
  kill "$OPENBOX_PID" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

source "$(dirname "$0")/lib.sh"
source "$test_file"
