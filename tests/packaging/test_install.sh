#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what arrived there.
# Usage: test_install.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_installation "$work/prefix"
validate_entries "$work/prefix"
# The installed program runs from its new place.
"$work/prefix/bin/koral" --version | grep -q '^koral ' || fail "installed koral does not run"
# The licence everywhere the installation names one, and the manual's options.
grep -q '^License: GPL-3.0-or-later' "$work/prefix/share/doc/koral/copyright" ||
  fail "the copyright file does not give the licence"
for program in koral krfloppy; do
  grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$work/prefix/share/metainfo/org.koral.$program.metainfo.xml" ||
    fail "$program's metainfo does not give the licence"
done
manual="$(zcat "$work/prefix/share/man/man1/koral.1.gz" | sed 's/\\-/-/g')"
for option in $("$work/prefix/bin/koral" --help | grep -o -- '--[a-z]*' | sort -u); do
  grep -q -- "$option" <<<"$manual" || fail "man koral does not document $option"
done
finish
