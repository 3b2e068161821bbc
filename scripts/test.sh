#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test tier:
# native unit and integration tests (and again under ASan + UBSan), front-end
# unit tests, end-to-end browser tests and the real-window tests. The
# sanitizer build and its tests run beside the other tiers, at a lower
# priority; the last lines give each tier's time, the total and the counts.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
run_started=$SECONDS
times=()
# timed NAME STARTED — notes how long a tier took
timed() { times+=("$(printf '%-34s %5d s' "$1" $((SECONDS - $2)))"); }

# CI leaves the account's home as it found it: npm's cache and logs stay in
# the work tree (the window tests give every session a home of its own).
if [ "${CI:-}" = true ]; then export npm_config_cache=$ROOT/build-npm-cache; fi

started=$SECONDS
scripts/install-deps.sh || { echo "install-deps failed"; exit 1; }
timed "install" "$started"

# Each tier's output is kept in the build folder (not the temporary one),
# for reading after a run.
logs=$ROOT/build/test-logs
mkdir -p "$logs"

passed=0
failed=0
failures=()
tally() { # name, exit code, passed count, failed count
  passed=$((passed + $3)); failed=$((failed + $4))
  if [ "$2" -ne 0 ]; then failures+=("$1"); fi
}
count_line() { # word, log file -> "passed failed" from the last "word: N passed, M failed" line
  local line; line=$(grep -aE "^$1: [0-9]+ passed, [0-9]+ failed" "$2" | tail -n1)
  if [ -z "$line" ]; then echo "0 1"; return; fi
  sed -E "s/^$1: ([0-9]+) passed, ([0-9]+) failed.*/\\1 \\2/" <<<"$line"
}
count_ctest() { # log file -> "passed failed"
  local line; line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n1)
  if [ -z "$line" ]; then echo "0 1"; return; fi
  local total fail
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line"); fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  echo "$(( ${total:-0} - ${fail:-0} )) ${fail:-0}"
}

# CI runs no debugger: the main build goes without debug information and the
# sanitizer build keeps line tables for its reports.
MAIN_DEBUG_INFO="" ASAN_DEBUG_INFO=""
if [ "${CI:-}" = true ]; then MAIN_DEBUG_INFO="-g0" ASAN_DEBUG_INFO="-g1"; fi

echo "== build"
started=$SECONDS
if ! CMAKE_ARGS="${CMAKE_ARGS:-} -DDAYWEAVER_DEBUG_INFO=$MAIN_DEBUG_INFO" scripts/build.sh; then echo "build failed"; exit 1; fi
timed "build" "$started"

# The sanitizer build (everything without the desktop stack: the core, the
# shell's updater, signature check, asset serving and module commands, the
# local service) and all their unit tests, in the background. Its output is
# printed when it has ended.
echo "== native tests under address and undefined-behaviour sanitizers (beside the tiers below)"
asan_log=$logs/asan.log
(
  started=$SECONDS
  nice -n 10 bash -c '
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDAYWEAVER_SANITIZE=ON -DDAYWEAVER_GUI=OFF \
      -DDAYWEAVER_DEBUG_INFO="$1" >/dev/null &&
    cmake --build build-asan -j "$(nproc)" || { echo "sanitizer build failed"; exit 2; }
    cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$(nproc)" --timeout 600 -L unit
  ' - "$ASAN_DEBUG_INFO" >"$asan_log" 2>&1
  echo "$? $((SECONDS - started))" >"$asan_log.end"
) &
asan_pid=$!

echo "== native tests"
started=$SECONDS
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 300) 2>&1 | tee "$logs/ctest.log"
rc=${PIPESTATUS[0]}; read -r p f < <(count_ctest "$logs/ctest.log"); tally "native tests" "$rc" "$p" "$f"
timed "native tests" "$started"

if [ -f frontend/package.json ]; then
  echo "== front-end unit tests"
  started=$SECONDS
  (cd frontend && NO_COLOR=1 FORCE_COLOR=0 npx vitest run --reporter=default) 2>&1 | tee "$logs/vitest.log"
  rc=${PIPESTATUS[0]}
  line=$(grep -aE '^\s*Tests\s' "$logs/vitest.log" | tail -n1)
  p=$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '^[0-9]+'); f=$(grep -oE '[0-9]+ failed' <<<"$line" | grep -oE '^[0-9]+')
  tally "front-end tests" "$rc" "${p:-0}" "${f:-0}"
  timed "front-end tests" "$started"
fi

if [ -x tests/e2e/run.sh ]; then
  echo "== end-to-end tests"
  started=$SECONDS
  tests/e2e/run.sh 2>&1 | tee "$logs/e2e.log"
  rc=${PIPESTATUS[0]}
  read -r p f < <(count_line e2e "$logs/e2e.log")
  tally "end-to-end tests" "$rc" "$p" "$f"
  timed "end-to-end tests" "$started"
fi

if [ -x tests/window/run.sh ]; then
  echo "== real-window tests"
  started=$SECONDS
  tests/window/run.sh 2>&1 | tee "$logs/window.log"
  rc=${PIPESTATUS[0]}
  read -r p f < <(count_line window "$logs/window.log")
  tally "real-window tests" "$rc" "$p" "$f"
  timed "real-window tests" "$started"
fi

echo "== native tests under address and undefined-behaviour sanitizers"
started=$SECONDS
wait "$asan_pid"
cat "$asan_log"
read -r rc took <"$asan_log.end"
if [ "$rc" -eq 2 ] && grep -q '^sanitizer build failed$' "$asan_log"; then
  tally "sanitizer build" 1 0 1
else
  read -r p f < <(count_ctest "$asan_log"); tally "sanitizer tests" "$rc" "$p" "$f"
fi
times+=("$(printf '%-34s %5d s' "sanitizer build and tests (beside)" "$took")")
timed "(waited for the sanitizer tier)" "$started"

echo
echo "== times"
printf '  %s\n' "${times[@]}"
printf '  %-34s %5d s\n' "total" $((SECONDS - run_started))
if [ ${#failures[@]} -gt 0 ]; then
  echo "failed tiers: ${failures[*]}"
  # What failed, again at the end, where a reader of the last lines finds it.
  echo "failed checks:"
  { awk '/The following tests FAILED:/ { on = 1; next } on && /^[ \t]+[0-9]+ - / { print; next } { on = 0 }' "$logs/ctest.log" "$asan_log"
    grep -aE '^\s+(FAIL|×) ' "$logs/vitest.log"
    grep -aE '^  FAIL ' "$logs/e2e.log"
    grep -aE '^\[[^]]+\] (FAIL |out of time|ended with code)' "$logs/window.log"
    grep -aE '^sanitizer build failed|^(build|install-deps) failed' "$asan_log"
  } 2>/dev/null | cut -c1-300 | head -n 40 | sed 's/^/  /'
fi
echo "tests: $passed passed, $failed failed"
[ ${#failures[@]} -eq 0 ] && [ "$failed" -eq 0 ]
