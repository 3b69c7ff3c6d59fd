#!/usr/bin/env bash
# Builds Koral and starts it with DATA_FOLDER (default ~/koral-data) as its
# data folder. Without a display it runs on a virtual one (Xvfb).
# Usage: scripts/run.sh [DATA_FOLDER] [koral|krfloppy]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/build.sh"
build="${KORAL_BUILD_DIR:-$here/build}"
data="${1:-$HOME/koral-data}"
program="${2:-koral}"
mkdir -p "$data"
cd "$data"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting $program on a virtual display (Xvfb)"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/$program"
fi
exec "$build/$program"
