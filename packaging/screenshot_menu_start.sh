#!/usr/bin/env bash
# Installs the build into a throwaway prefix and, on a virtual display,
# starts a program the way the application menu does: the Exec line of its
# installed desktop entry. Saves a picture of the screen.
# Usage: packaging/screenshot_menu_start.sh BUILD_DIR OUTPUT.png [koral|krfloppy]
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$(realpath -m "$2")"
program="${3:-koral}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" PATH="$work/prefix/bin:$PATH"
exec_line="$(sed -n 's/^Exec=//p' "$work/prefix/share/applications/org.koral.$program.desktop")"
# Field codes (%f, %U and the like) are not used by the entries.
cd "$HOME"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  '"$exec_line"' &
  pid=$!
  for i in $(seq 50); do
    xdotool search --name . >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 2
  import -window root "'"$out"'"
  echo "data folder: $(readlink /proc/$pid/cwd)"
  kill $pid'
echo "saved $out"
