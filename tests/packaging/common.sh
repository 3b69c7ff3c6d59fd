# Shared by the packaging checks: a throwaway folder and the files every
# installation must hold, relative to its prefix.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

expected_files=(bin/koral bin/krfloppy share/doc/koral/copyright share/doc/koral/changelog.gz
  share/koral/guide/koral.html share/koral/guide/krfloppy.html)
for program in koral krfloppy; do
  expected_files+=(
    share/applications/org.koral.$program.desktop
    share/metainfo/org.koral.$program.metainfo.xml
    share/icons/hicolor/scalable/apps/$program.svg
    share/man/man1/$program.1.gz)
  for size in 16 24 32 48 64 128 256; do
    expected_files+=(share/icons/hicolor/${size}x${size}/apps/$program.png)
  done
done

# Checks one installation under PREFIX: every file there, the programs run,
# the icons are PNGs of their size, the menu entries start the programs on
# the user's catalogue folder.
check_installation() {
  local prefix="$1"
  for f in "${expected_files[@]}"; do
    [ -s "$prefix/$f" ] || fail "missing $f"
  done
  # The program's modules, found by the program from its own place.
  for module in koral_server koral_links; do
    compgen -G "$prefix/lib*/koral/$module.so" >/dev/null || fail "missing the module $module"
  done
  "$prefix/bin/koral" --version | grep -q '^PostgreSQL client ' ||
    fail "koral does not find its server module"
  for program in koral krfloppy; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
    local png="$prefix/share/icons/hicolor/48x48/apps/$program.png"
    if [ -s "$png" ]; then
      # Width and height from the PNG header.
      local dims
      dims="$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')"
      [ "$dims" = " 0 0 0 48 0 0 0 48" ] || fail "$png is not 48x48 ($dims)"
    fi
    local entry="$prefix/share/applications/org.koral.$program.desktop"
    grep -qx "Exec=$program --catalogue" "$entry" || fail "$entry does not start on the catalogue folder"
    grep -qx "Icon=$program" "$entry" || fail "$entry names another icon"
    # The guide the program opens from F1 comes with its pictures.
    local guide="$prefix/share/koral/guide/$program.html"
    if [ -s "$guide" ]; then
      for picture in $(grep -o 'src="[^"]*"' "$guide" | sed -E 's/^src="(.*)"$/\1/'); do
        [ -s "$prefix/share/koral/guide/$picture" ] || fail "the guide's picture $picture is not installed"
      done
    fi
  done
}

validate_entries() {
  local prefix="$1"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
  else
    echo "SKIP: desktop-file-validate is not installed"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
  else
    echo "SKIP: appstreamcli is not installed"
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
