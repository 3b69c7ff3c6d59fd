#!/usr/bin/env bash
# Builds what the program needs (not the tests or benchmarks: scripts/test.sh
# builds those) and starts it with DATA_FOLDER (default ~/koral-data) as its
# data folder. Without a display it runs on a virtual one (Xvfb): the script
# says so, writes a picture of the program's first window to a file it
# names, and says how to stop the program.
# Usage: scripts/run.sh [DATA_FOLDER] [koral|krfloppy]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
data="${1:-$HOME/koral-data}"
program="${2:-koral}"
case "$program" in
  koral | krfloppy) ;;
  *)
    echo "usage: scripts/run.sh [DATA_FOLDER] [koral|krfloppy]" >&2
    exit 2
    ;;
esac
"$here/scripts/install-deps.sh"
build="${KORAL_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KORAL_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "$program"
mkdir -p "$data"
cd "$data"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/$program"
fi

# No display: a virtual one of our own, ended with the program.
shot="${KORAL_FIRST_WINDOW:-$build/$program-first-window.png}"
numberfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" 2>/dev/null &
xvfb=$!
pid=""
stop() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$numberfile"
}
trap stop EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do
  [ -s "$numberfile" ] && break
  sleep 0.1
done
[ -s "$numberfile" ] || { echo "The virtual display (Xvfb) did not start." >&2; exit 1; }
export DISPLAY=":$(head -n1 "$numberfile")"
"$build/$program" &
pid=$!
echo "No display here: $program runs on a virtual display ($DISPLAY), where nobody sees it."
# Its first window, once it is shown.
if window="$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)" &&
  [ -n "$window" ]; then
  sleep 1 # the window paints itself
  if import -window "$window" "$shot" 2>/dev/null; then
    echo "A picture of its first window: $shot"
  else
    echo "No picture of its first window could be taken." >&2
  fi
else
  echo "$program showed no window within 60 seconds." >&2
fi
echo "Stop it with Ctrl+C here, or from another terminal: kill $pid"
wait "$pid"
