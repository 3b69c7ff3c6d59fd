#!/usr/bin/env bash
# The viewer set from end to end on a virtual display (Xvfb), checked on the
# way: fills a catalogue, starts koral on it, creates the viewer set with the
# viewer-set window's step 2 (the copies must hold every record) and step 3
# (krfloppy must run in the viewer folder), opens krfloppy's tree, every node
# expanded, and its items list on the copies, and saves a picture of
# krfloppy's frame. Ends with a message and exit code 1 at the first check
# that fails. (packaging/screenshot_viewer_set.sh makes the smaller pictures
# of the viewer-set window and the items list.)
# Usage: scripts/viewer-set-end-to-end.sh [OUT.png]   (default docs/krfloppy-end-to-end.png)
# Needs a build (scripts/build.sh), Xvfb, xdotool, sqlite3 and ImageMagick's import.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORAL_BUILD_DIR:-$here/build}"
out="$(realpath -m "${1:-$here/docs/krfloppy-end-to-end.png}")"
work="$(mktemp -d /tmp/koral-viewer-set.XXXXXX)"
pids=()
cleanup() { # the programs first, the display last
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; sleep 0.2; done
  rm -rf "$work"
}
trap cleanup EXIT

# The fixed folders default to the same tree under the home folder.
export HOME="$work/home"
mkdir -p "$HOME"
viewer_folder="$HOME/zelt/krfloppy"

display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The window whose title matches, once it is there.
window() {
  for _ in $(seq 100); do
    for w in $(xdotool search --name "$1" 2>/dev/null); do
      if xdotool getwindowname "$w" | grep -q -- "$1"; then echo "$w"; return 0; fi
    done
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}
keys() { # WINDOW KEY...: each key to the window, with time to answer
  local w="$1"; shift
  for k in "$@"; do xdotool key --window "$w" "$k"; sleep 0.4; done
}

"$build/bench/generate_data" "$work/koral" --items 40 --pages 2 --files 1 --categories 6 >/dev/null
(cd "$work/koral" && exec "$build/koral") &
pids+=($!)
koral="$(window '^" Koral - Anywhere ! "$')"
xdotool windowfocus --sync "$koral"

# File > Create Viewer Disk; the first step has the focus: Tab to step 2.
keys "$koral" alt+f v Tab space
for _ in $(seq 100); do [ -f "$viewer_folder/NETADDR.sqlite" ] && break; sleep 0.1; done
[ -f "$viewer_folder/NETADDR.sqlite" ] || { echo "step 2 copied nothing" >&2; exit 1; }
for f in NETADDR WEBPAGES NETFILES; do
  a="$(sqlite3 "$work/koral/$f.sqlite" "SELECT count(*) FROM $f")"
  b="$(sqlite3 "$viewer_folder/$f.sqlite" "SELECT count(*) FROM $f")"
  echo "$f: $a records, $b in the viewer set"
  [ "$a" = "$b" ] || { echo "the viewer set lacks records of $f" >&2; exit 1; }
done
keys "$koral" Tab space
viewer="$(window 'Koral - on a Floppy !"  ')"
viewer_pid="$(xdotool getwindowpid "$viewer")"
pids+=("$viewer_pid")
[ "$(readlink "/proc/$viewer_pid/cwd")" = "$viewer_folder" ] ||
  { echo "krfloppy does not run in the viewer folder" >&2; exit 1; }
echo "krfloppy runs in $(readlink "/proc/$viewer_pid/cwd")"

xdotool windowsize "$viewer" 1590 860
xdotool windowfocus --sync "$viewer"
# The tree, every node expanded; the items list beside it; then tiled.
keys "$viewer" alt+d t alt+e alt+d i alt+w i
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$viewer" "$out"
echo "wrote $out"
