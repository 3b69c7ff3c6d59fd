#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what arrived there.
# Usage: test_install.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_installation "$work/prefix"
validate_entries "$work/prefix"
# The installed program runs from its new place.
"$work/prefix/bin/koral" --version | grep -q '^koral ' || fail "installed koral does not run"
finish
