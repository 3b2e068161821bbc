#!/usr/bin/env bash
# Inside a D-Bus session: a virtual display with a window manager, a fresh
# home, the helpers of lib.sh, then the test file.
set -uo pipefail
test_file=$1
export DW_HOME=$(mktemp -d)
export HOME=$DW_HOME
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1
export DAYWEAVER_LOG=${DAYWEAVER_LOG:-debug}

display=""
for n in $(seq 90 140); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
Xvfb :$display -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=:$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
sleep 0.5

cleanup() {
  [ -n "${DW_APP_PID:-}" ] && kill "$DW_APP_PID" 2>/dev/null
  kill "$OPENBOX_PID" "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$DW_HOME"
}
trap cleanup EXIT

source "$(dirname "$0")/lib.sh"
source "$test_file"
