#!/usr/bin/env bash
# Installs what is missing, builds, starts the local web service and the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
DATA=${XDG_DATA_HOME:-$HOME/.local/share}/dayweaver-service
PORT=$(grep -E '^DAYWEAVER_SERVICE_PORT:' build/CMakeCache.txt | cut -d= -f2)
if [ -x build/service/dayweaver-service ]; then
  build/service/dayweaver-service --port "${PORT:-18760}" --data "$DATA" &
  SERVICE_PID=$!
  trap 'kill $SERVICE_PID 2>/dev/null || true' EXIT
fi
if [ -x build/src/shell/dayweaver ]; then
  build/src/shell/dayweaver "$@"
else
  echo "the desktop application was not built (no display libraries?)" >&2
  exit 1
fi
