#!/usr/bin/env bash
# Every program the build makes answers --help with its usage and refuses an
# option it does not know, touching nothing: run in an empty folder, which
# must stay empty (generate_data once took "--help" for a folder to fill).
# Usage: test_help.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
programs=("$build/koral" "$build/krfloppy" "$build/packaging/render_icon")
for p in "$build"/bench/bench_* "$build"/bench/generate_data "$build"/bench/screenshot_*; do
  [ -f "$p" ] && [ -x "$p" ] && programs+=("$p")
done
[ "${#programs[@]}" -gt 10 ] || fail "the build's programs were not found under $build"
mkdir "$work/empty"
cd "$work/empty"
for p in "${programs[@]}"; do
  name="$(basename "$p")"
  out="$(QT_QPA_PLATFORM=offscreen "$p" --help 2>/dev/null)" && rc=0 || rc=$?
  [ "$rc" -eq 0 ] || fail "$name --help ended with $rc"
  grep -q "^Usage: $name" <<<"$out" || fail "$name --help shows no usage: $out"
  QT_QPA_PLATFORM=offscreen "$p" --no-such-option >/dev/null 2>"$work/err" && rc=0 || rc=$?
  [ "$rc" -eq 2 ] || fail "$name --no-such-option ended with $rc"
  grep -qi "unknown option" "$work/err" || fail "$name does not name the unknown option"
  [ -z "$(ls -A "$work/empty")" ] || fail "$name made files: $(ls -A "$work/empty")"
done
finish
