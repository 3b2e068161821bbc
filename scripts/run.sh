#!/usr/bin/env bash
# Installs what is missing, builds, starts the local web service and the application.
# DAYWEAVER_SERVICE_PORT chooses the service's port (default 18760); the
# build and the service always agree on it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/install-deps.sh
scripts/build.sh
DATA=${XDG_DATA_HOME:-$HOME/.local/share}/dayweaver-service
# The address the application was just built to talk to.
URL=$(grep -E '^DAYWEAVER_WEB_SERVICE_URL:' "$BUILD_DIR/CMakeCache.txt" | cut -d= -f2-)
if [[ $URL =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] && [ -x "$BUILD_DIR/service/dayweaver-service" ]; then
  "$BUILD_DIR/service/dayweaver-service" --port "${BASH_REMATCH[1]}" --data "$DATA" &
  SERVICE_PID=$!
  trap 'kill $SERVICE_PID 2>/dev/null || true' EXIT
fi
if [ -x "$BUILD_DIR/src/shell/dayweaver" ]; then
  "$BUILD_DIR/src/shell/dayweaver" "$@"
else
  echo "the desktop application was not built (no display libraries?)" >&2
  exit 1
fi
