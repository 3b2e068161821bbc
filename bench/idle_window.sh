#!/usr/bin/env bash
# What the window costs while nothing changes: the real application in a
# session of the real-window tests (tests/window/session.sh: Xvfb, openbox,
# dbus-run-session, a fresh home), signed in to the local service with DAYS
# (30) days of generated history restored (tests/window/year.py), no input.
# Prints the CPU each process of the application used, as a share of one
# core read from /proc/PID/stat (utime + stime) over SECONDS (60), in four
# states: the dashboard in front, Settings on its account tab, the focus page
# with a session running, and that session with the window hidden in the
# tray; with the load average before and after each stretch.
#
#   bench/idle_window.sh [--build DIR] [--seconds N] [--stretches N] [--warmup N] [--threads] [--page-script FILE]
#   bench/idle_window.sh --memory [MINUTES]
#
# --build DIR      the build folder whose application and local service run
#                  (default: build); another copy of the program, an older
#                  one, is measured the same way with the same fixture.
# --stretches N    measure each state N times in a row.
# --warmup N       seconds left out once a state is reached (15), while the
#                  view that just opened loads and draws.
# --threads        also name the busiest threads of each process.
# --page-script F  also run the script F in the page (after the probe): a
#                  style that stops one animation, say, to find what keeps
#                  the page drawing without rebuilding.
# --memory [MIN]   instead: the web view's memory (RSS and PSS of the
#                  WebKitWebProcess, and the native process's RSS) once a
#                  minute for MIN minutes (120) with the dashboard open.
#
# The session runs on the cores of BENCH_CPUS (4-7; the web view's processes
# inherit it), so that what else the machine runs disturbs it less; as root
# it gets a network of its own, like the real-window tests, so the local
# service it starts never meets another session's. Not a test: nothing here
# passes or fails, it prints figures.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

build=build
page_script=""
export BENCH_SECONDS=60 BENCH_STRETCHES=1 BENCH_WARMUP=15 BENCH_THREADS="" BENCH_MEMORY_MIN="" BENCH_DAYS=${BENCH_DAYS:-30}
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) BENCH_SECONDS=$2; shift 2 ;;
    --stretches) BENCH_STRETCHES=$2; shift 2 ;;
    --warmup) BENCH_WARMUP=$2; shift 2 ;;
    --threads) BENCH_THREADS=1; shift ;;
    --page-script) page_script=$(realpath "$2"); shift 2 ;;
    --memory)
      BENCH_MEMORY_MIN=120; shift
      if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then BENCH_MEMORY_MIN=$1; shift; fi ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

build=$(realpath "$build")
export DW_APP=$build/src/shell/dayweaver
if [ ! -x "$DW_APP" ] || [ ! -x "$build/service/dayweaver-service" ]; then
  echo "no application or local service in $build (JOBS=3 scripts/build.sh builds both)" >&2
  exit 1
fi
# The window tests' library finds the local service and its address in
# $DW_ROOT/$BUILD_DIR; the probe and the history generator come from here.
BUILD_DIR=$(realpath --relative-to="$ROOT" "$build")
export DW_ROOT=$ROOT BUILD_DIR
# The logs of a run that fails its set-up are kept there.
export DW_ARTIFACTS=$ROOT/artifacts/idle_window DW_RESULT
mkdir -p "$DW_ARTIFACTS"
DW_RESULT=$(mktemp)
export BENCH_PROBE=$ROOT/tests/window/probe.js
if [ -n "$page_script" ]; then
  BENCH_PROBE=$(mktemp --suffix=.js)
  cat tests/window/probe.js "$page_script" >"$BENCH_PROBE"
fi
trap 'rm -f "$DW_RESULT"; [ -z "$page_script" ] || rm -f "$BENCH_PROBE"' EXIT
# The log at info: the tests' debug log writes a line per sample and per
# command, which is work the measured processes would not do for a user.
export DAYWEAVER_LOG=${DAYWEAVER_LOG:-info}

private=()
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p /tmp/.X11-unix /var/lib/xkb
  private=(unshare -n -m bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix &&
    mount -t tmpfs -o mode=755 tmpfs /var/lib/xkb && ip link set lo up && ip route add default dev lo && exec "$@"' --)
  "${private[@]}" true 2>/dev/null || private=()
fi
limit=$((2400 + ${BENCH_MEMORY_MIN:-0} * 60 + (BENCH_STRETCHES * BENCH_SECONDS + BENCH_WARMUP) * 4))
echo "build: $build; cores ${BENCH_CPUS:-4-7}; $(nproc) on the machine; load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
timeout -k 15 "$limit" taskset -c "${BENCH_CPUS:-4-7}" ${private[@]+"${private[@]}"} \
  bash tests/window/session.sh bench/idle_window.session.sh || status=$?
if grep -q '^fail ' "$DW_RESULT" 2>/dev/null; then
  echo "the run did not get through its set-up:" >&2
  grep '^fail ' "$DW_RESULT" >&2
  exit 1
fi
exit "$status"
