#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Idempotent: quick
# when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git ca-certificates curl
  libsqlite3-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libhowardhinnant-date-dev
  libicu-dev libcurl4-openssl-dev libsodium-dev libbrotli-dev brotli libpng-dev uuid-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev minisign
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libnotify-dev
  libatspi2.0-dev at-spi2-core libx11-dev libxss-dev libxres-dev libxdamage-dev libsecret-1-dev
  xvfb xauth openbox obconf zutty xfonts-base xdotool x11-utils dbus dbus-x11 imagemagick sqlite3 python3
  dunst jq locales
  gnome-keyring libsecret-tools
  chromium firefox-esr fonts-noto-cjk fonts-noto-color-emoji
)
# The machine image carries Node 20 with npm; Debian's own only where none is there.
command -v npm >/dev/null 2>&1 || APT_PACKAGES+=(nodejs npm)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Front-end packages, from the committed lockfile.
if [ -f frontend/package-lock.json ]; then
  stamp=frontend/node_modules/.dayweaver-lock
  if [ ! -f "$stamp" ] || ! cmp -s frontend/package-lock.json "$stamp"; then
    (cd frontend && npm ci --no-audit --no-fund --loglevel=error)
    cp frontend/package-lock.json "$stamp"
  fi
fi
