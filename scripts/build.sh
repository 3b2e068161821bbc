#!/usr/bin/env bash
# Builds the front end, then the native side into build/ (or $BUILD_DIR):
# the application, the local service and every native test program.
# TARGETS names fewer (for example TARGETS=dayweaver for a release build,
# which needs only the application). DAYWEAVER_SERVICE_PORT is the local
# service's port, for the application and the service alike. BUILD_DIR counts
# from the repository; a relative path in CMAKE_ARGS (the release key's
# DAYWEAVER_UPDATE_PUBKEY_FILE, say) from where the script is run.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# The front end reaches the same web service the native build is configured for.
SERVICE_PORT=${DAYWEAVER_SERVICE_PORT:-18760}
SERVICE_URL=${DAYWEAVER_WEB_SERVICE_URL:-http://127.0.0.1:$SERVICE_PORT}
# The contact the legal texts name: the operator of the web service the build
# talks to. The local service's operator is the account running it here (the
# front end's default); a build for another service must say whose it is.
if [ -n "${DAYWEAVER_WEB_SERVICE_URL:-}" ] && [ -z "${DAYWEAVER_OPERATOR_CONTACT:-}" ]; then
  echo "DAYWEAVER_WEB_SERVICE_URL is set: set DAYWEAVER_OPERATOR_CONTACT to that service's contact address too" >&2
  exit 1
fi
CONTACT=${DAYWEAVER_OPERATOR_CONTACT:-$(id -un)@localhost}
if [ -f frontend/package.json ]; then
  (cd frontend && VITE_API_BASE_URL="$SERVICE_URL" VITE_OPERATOR_CONTACT_EMAIL="$CONTACT" npm run --silent build)
fi
# The local service's feedback page names the same contact, and it listens
# on the port the application was built for. CMake runs from the caller's
# folder, where it takes relative paths from.
case $BUILD_DIR in /*) build_path=$BUILD_DIR ;; *) build_path=$root/$BUILD_DIR ;; esac
(cd "$caller" && cmake -S "$root" -B "$build_path" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DDAYWEAVER_GUI=ON -DDAYWEAVER_WEB_SERVICE_URL="$SERVICE_URL" -DDAYWEAVER_SERVICE_PORT="$SERVICE_PORT" -DDAYWEAVER_OPERATOR_CONTACT="$CONTACT" ${CMAKE_ARGS:-} >/dev/null)
# shellcheck disable=SC2086  # TARGETS is a list of names
cmake --build "$BUILD_DIR" -j "$JOBS" ${TARGETS:+--target $TARGETS}
