#!/usr/bin/env bash
# Real-window tests: each tests/window/*.test.sh runs against the built
# application in a session of its own (tests/window/session.sh: a fresh home,
# a virtual display with a window manager, a D-Bus session). Where the machine
# lets this script make namespaces (root), every session also gets a loopback
# network and a display of its own, so the local service each test may start
# on the build's port never meets another session's, and DW_WINDOW_JOBS
# sessions (default: half the cores) run side by side; elsewhere they run one
# by one.
#
# A test may ask for more than the usual five minutes with a
# "# time limit: SECONDS" line. A test may split into parts that run as
# sessions of their own, one "# part: NAME=VALUE ..." line each; a part runs
# with those variables set, is named FILE.N and keeps its screenshots in
# artifacts/window/FILE.N/ (the others' go to artifacts/window/).
# Names given as arguments (e.g. "views", or "screens.2" for one part) run only
# those. Each session's output is printed when it ends; the run ends with
# "window: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
export DW_ROOT=$ROOT
export DW_APP=${DW_APP:-$ROOT/${BUILD_DIR:-build}/src/shell/dayweaver}
export DW_ARTIFACTS=${DW_ARTIFACTS:-$ROOT/artifacts/window}
mkdir -p "$DW_ARTIFACTS"

if [ ! -x "$DW_APP" ]; then
  echo "no application at $DW_APP"
  echo "window: 0 passed, 1 failed"
  exit 1
fi

# A network namespace, and a mount namespace for a folder of display sockets
# of its own (a display's socket file would otherwise clash by name with the
# same display number in another network) and a folder of compiled keymaps of
# its own (the server compiles its keymap into /var/lib/xkb/server-N.xkm,
# named by display number, and of two servers starting at once on the same
# number in two networks one found the file taken and ended). The namespace's
# default route leads back into its own loopback: the page sees a network
# (the web view counts one only with a default route), and nothing can leave.
private=(unshare -n -m bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix &&
  mount -t tmpfs -o mode=755 tmpfs /var/lib/xkb && ip link set lo up && ip route add default dev lo && exec "$@"' --)
mkdir -p /tmp/.X11-unix 2>/dev/null
[ "$(id -u)" -ne 0 ] || mkdir -p /var/lib/xkb
if [ "$(id -u)" -eq 0 ] && "${private[@]}" true 2>/dev/null; then
  own_network=1
  jobs=${DW_WINDOW_JOBS:-$(( $(nproc) / 2 ))}
else
  own_network=""
  echo "no network namespaces here (needs root): sessions run one by one"
  jobs=1
fi
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

files=()
if [ $# -gt 0 ]; then
  for name in "$@"; do files+=("tests/window/${name%%.*}.test.sh"); done
else
  files=(tests/window/*.test.sh)
fi

# The sessions to run, one line each: limit, name, file, part variables.
# Longest first, so that the long ones do not start last.
runs=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$runs" "$work"' EXIT
failed=0
passed=0
declare -A seen=()
for test in "${files[@]}"; do
  file=$(basename "$test" .test.sh)
  if [ ! -e "$test" ]; then
    echo "[$file] no such test file"
    failed=$((failed + 1))
    continue
  fi
  [ -z "${seen[$test]:-}" ] || continue
  seen[$test]=1
  limit=$(grep -m1 -oE '^# time limit: [0-9]+' "$test" | grep -oE '[0-9]+$' || true)
  limit=${limit:-300}
  n=0
  while IFS= read -r vars; do
    n=$((n + 1))
    printf '%s\t%s\t%s\t%s\n' "$limit" "$file.$n" "$test" "$vars" >>"$runs"
  done < <(sed -nE 's/^# part: (.*)$/\1/p' "$test")
  [ "$n" -gt 0 ] || printf '%s\t%s\t%s\t\n' "$limit" "$file" "$test" >>"$runs"
done
# Only the parts asked for by name (screens.2), when a name says one.
for name in "$@"; do
  case $name in
    *.*) awk -F'\t' -v f="${name%%.*}" -v n="$name" '$2 == n || index($2, f ".") != 1' "$runs" >"$runs.x" && mv "$runs.x" "$runs" ;;
  esac
done
sort -t$'\t' -k1,1nr -s "$runs" -o "$runs"

# start LIMIT NAME FILE VARS — one session in the background
declare -A pid_name=() started_at=()
start() {
  local limit=$1 name=$2 test=$3 vars=$4 artifacts=$DW_ARTIFACTS
  local -a env_vars=()
  if [ -n "$vars" ]; then
    eval "env_vars=($vars)"
    artifacts=$DW_ARTIFACTS/$name
    mkdir -p "$artifacts"
  fi
  local -a net=()
  [ -z "$own_network" ] || net=("${private[@]}")
  : >"$work/$name.result"
  # timeout leads a process group of its own and ends the whole group when
  # the time is up; what the session leaves behind goes with it after the end.
  env ${env_vars[@]+"${env_vars[@]}"} DW_RESULT="$work/$name.result" DW_ARTIFACTS="$artifacts" \
    timeout -k 15 "$limit" ${net[@]+"${net[@]}"} bash tests/window/session.sh "$test" >"$work/$name.out" 2>&1 &
  pid_name[$!]=$name
  started_at[$!]=$SECONDS
  echo "== $name started"
}

# finish PID CODE — prints one ended session and counts it
finish() {
  local pid=$1 rc=$2 name=${pid_name[$1]} p f
  kill -- -"$pid" 2>/dev/null
  sed "s/^/[$name] /" "$work/$name.out"
  p=$(grep -c '^pass ' "$work/$name.result" || true)
  f=$(grep -c '^fail ' "$work/$name.result" || true)
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then echo "[$name] out of time"; else echo "[$name] ended with code $rc"; fi
    f=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  echo "[$name] $p passed, $f failed in $((SECONDS - ${started_at[$pid]})) s"
  unset "pid_name[$pid]"
}

while IFS=$'\t' read -r limit name test vars; do
  while [ ${#pid_name[@]} -ge "$jobs" ]; do
    wait -n -p done_pid "${!pid_name[@]}"
    finish "$done_pid" $?
  done
  start "$limit" "$name" "$test" "$vars"
done <"$runs"
while [ ${#pid_name[@]} -gt 0 ]; do
  wait -n -p done_pid "${!pid_name[@]}"
  finish "$done_pid" $?
done

echo "window: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
