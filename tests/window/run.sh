#!/usr/bin/env bash
# Real-window tests: each tests/window/*.test.sh runs against the built
# application under Xvfb + openbox inside its own D-Bus session, with a fresh
# home (tests/window/session.sh). Screenshots go to artifacts/window/. Ends with "window: N passed, M failed".
# Names given as arguments (e.g. "views") run only those files.
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
export DW_ROOT=$ROOT
export DW_APP=${DW_APP:-$ROOT/${BUILD_DIR:-build}/src/shell/dayweaver}
export DW_ARTIFACTS=${DW_ARTIFACTS:-$ROOT/artifacts/window}
mkdir -p "$DW_ARTIFACTS"

passed=0
failed=0
if [ ! -x "$DW_APP" ]; then
  echo "no application at $DW_APP"
  echo "window: 0 passed, 1 failed"
  exit 1
fi

tests=()
if [ $# -gt 0 ]; then
  for name in "$@"; do tests+=("tests/window/$name.test.sh"); done
else
  tests=(tests/window/*.test.sh)
fi
for test in "${tests[@]}"; do
  name=$(basename "$test" .test.sh)
  if [ ! -e "$test" ]; then
    echo "[$name] no such test file"
    failed=$((failed + 1))
    continue
  fi
  echo "== $name"
  started=$SECONDS
  result=$(mktemp)
  # A test may ask for more than the usual five minutes with a "# time limit: SECONDS" line.
  limit=$(grep -m1 -oE '^# time limit: [0-9]+' "$test" | grep -oE '[0-9]+$' || true)
  DW_RESULT=$result timeout "${limit:-300}" bash tests/window/session.sh "$test" 2>&1 | sed "s/^/[$name] /"
  rc=${PIPESTATUS[0]}
  p=$(grep -c '^pass ' "$result" || true)
  f=$(grep -c '^fail ' "$result" || true)
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "[$name] ended with code $rc"
    f=1
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  echo "[$name] $p passed, $f failed in $((SECONDS - started)) s"
  rm -f "$result"
done

echo "window: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
