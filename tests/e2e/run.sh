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
# The browser writes its profile, settings store and caches into the home:
# a fresh one for the run, so that the account's own stays as it was.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
  node tests/e2e/run.mjs "$@"
