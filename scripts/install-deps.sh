#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Koral need.
# This is the only list of packages the project depends on. The script is
# idempotent: apt-get runs only when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential
  cmake
  ninja-build
  pkg-config
  git
  qt6-base-dev
  qt6-base-dev-tools
  qt6-svg-dev
  libqt6svg6
  qcoro-qt6-dev
  libsqlite3-dev
  libsodium-dev
  qtkeychain-qt6-dev
  libqt6sql6-sqlite
  sqlite3
  libgl-dev
  xvfb
  xauth
  xdotool
  imagemagick
  fonts-dejavu-core
  clang-format
  clang
  libclang-rt-dev
  lintian
  appstream
  desktop-file-utils
  poppler-utils
  firefox-esr
  chromium
  chromium-driver
  python3-selenium
  pandoc
  postgresql
  libpq-dev
  libgumbo-dev
  qt6-pdf-dev
  chromium
  openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
