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

  display=""
  for n in $(seq 90 140); do
    if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
  done
  Xvfb :$display -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  export XVFB_PID=$!
  export DISPLAY=:$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

  outer_cleanup() {
    kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$DW_HOME"
  }
  trap outer_cleanup EXIT
  DW_IN_BUS=1 dbus-run-session -- bash "$0" "$test_file"
  exit $?
fi

openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
sleep 0.5

cleanup() {
  [ -n "${DW_APP_PID:-}" ] && kill "$DW_APP_PID" 2>/dev/null
  kill "$OPENBOX_PID" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

source "$(dirname "$0")/lib.sh"
source "$test_file"
