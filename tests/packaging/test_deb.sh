#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a throwaway root and checks its
# files, its control data and its dependencies.
# Usage: test_deb.sh BUILD_DIR
source "$(dirname "$0")/common.sh"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; finish; }
deb="$(ls "$work"/out/koral_*.deb)"
info="$(dpkg-deb --info "$deb")"
echo "$info"
dpkg -x "$deb" "$work/root"
check_installation "$work/root/usr" "$work/root/etc" /usr
validate_entries "$work/root/usr"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = koral ] || fail "package name"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
# The dependencies are computed from the programs' libraries: each names a
# Debian package, the libraries the programs link are among them.
depends="$(field Depends)"
[ -n "$depends" ] || fail "no dependencies"
IFS=',' read -ra deps <<<"$depends"
for d in "${deps[@]}"; do
  name="$(echo "$d" | sed -E 's/^ *//; s/ *\(.*$//')"
  dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q "install ok installed" ||
    apt-cache show "$name" >/dev/null 2>&1 ||
    fail "dependency $name is not a Debian package"
done
for lib in libqt6widgets6 libqt6core6 libsqlite3-0 libsodium23; do
  echo "$depends" | grep -qE "(^|, )$lib( |,|$)" || fail "dependency on $lib is missing"
done
# Debian's package checker finds no errors.
if command -v lintian >/dev/null; then
  lintian "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
else
  echo "SKIP: lintian is not installed"
fi
finish
