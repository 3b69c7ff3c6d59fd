#!/usr/bin/env bash
# The viewer set end to end on a virtual display: fills a catalogue in the
# data folder ~/zelt of a throwaway home, starts koral there, opens "Create
# Viewer Disk" from the File menu, presses step 2 (copy the files into
# ~/zelt/krfloppy/) and step 3 (start krfloppy there), and opens the item
# list in krfloppy. Saves koral-floppy.png (koral with the four steps) and
# krfloppy-viewer-set.png (krfloppy showing the copied items) in OUT_DIR.
# Usage: packaging/screenshot_viewer_set.sh BUILD_DIR OUT_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
out="$(realpath -m "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/zelt" "$out"
"$build/bench/generate_data" "$HOME/zelt" --items 12 >/dev/null 2>&1
cd "$HOME/zelt"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  build="$1"; out="$2"
  "$build/koral" >/dev/null 2>&1 &
  pid=$!
  for i in $(seq 50); do xdotool search --name "Koral - Anywhere" >/dev/null 2>&1 && break; sleep 0.2; done
  sleep 1.5
  win=$(xdotool search --name "Koral - Anywhere" | head -1)
  xdotool windowfocus --sync "$win" || true
  xdotool key --window "$win" alt+f
  sleep 0.5
  xdotool key v            # Create Viewer Disk: the window opens on step 1
  sleep 1.5
  import -window "$win" "$out/koral-floppy.png"
  xdotool key Tab space    # step 2
  sleep 1.5
  xdotool key Tab space    # step 3
  for i in $(seq 50); do pgrep -x krfloppy >/dev/null && break; sleep 0.2; done
  sleep 2
  viewer=$(pgrep -n -x krfloppy)
  echo "koral runs in $(readlink /proc/$pid/cwd), krfloppy in $(readlink /proc/$viewer/cwd)"
  vwin=$(xdotool search --onlyvisible --pid "$viewer" --name "Floppy" | head -1)
  xdotool windowfocus --sync "$vwin" || true
  xdotool key --window "$vwin" alt+d
  sleep 0.5
  xdotool key i            # the item list
  sleep 2
  import -window "$vwin" "$out/krfloppy-viewer-set.png"
  kill "$viewer" "$pid"' _ "$build" "$out"
echo "saved $out/koral-floppy.png and $out/krfloppy-viewer-set.png"
