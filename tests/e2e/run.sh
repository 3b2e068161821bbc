#!/usr/bin/env bash
# End-to-end tests: Playwright (playwright-core with Debian's Chromium) against
# the test host. Builds nothing: expects frontend/dist and build/ to exist.
set -uo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f frontend/dist/index.html ]; then
  echo "frontend/dist is missing: build first"
  echo "e2e: 0 passed, 1 failed"
  exit 1
fi
node tests/e2e/run.mjs "$@"
