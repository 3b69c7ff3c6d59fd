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
  share/koral/guide/koral.html share/koral/guide/krfloppy.html
  lib/koral/koral-browser-host share/koral/browser/koral-firefox.xpi
  share/koral/browser/koral-chromium.zip share/koral/browser/chromium/manifest.json)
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
  check_browser_host "$prefix" "${2:-$prefix/etc}" "${3:-$prefix}"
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

# The browsers' manifests of the host (Firefox's under the prefix, Chromium's
# and Chrome's under ETC) name the installed starter (as it lies under
# INSTALLED, the prefix once installed) and the extension's own id alone.
check_browser_host() {
  local prefix="$1" etc="$2" installed="$3"
  local host="$installed/lib/koral/koral-browser-host"
  [ -x "$prefix/lib/koral/koral-browser-host" ] || fail "the host's starter is not executable"
  local id
  id="$(python3 -c 'import base64, hashlib, json, sys
key = base64.b64decode(json.load(open(sys.argv[1]))["key"])
print("".join(chr(97 + int(c, 16)) for c in hashlib.sha256(key).hexdigest()[:32]))' \
    "$prefix/share/koral/browser/chromium/manifest.json")"
  local manifests=("$prefix/lib/mozilla/native-messaging-hosts/org.koral.koral.json"
    "$etc/chromium/native-messaging-hosts/org.koral.koral.json")
  # Chrome's folder under /etc/opt, where a Debian package does not write.
  [ "$installed" = /usr ] || manifests+=("$etc/opt/chrome/native-messaging-hosts/org.koral.koral.json")
  for manifest in "${manifests[@]}"; do
    [ -s "$manifest" ] || { fail "missing $manifest"; continue; }
    python3 - "$manifest" "$host" "$id" <<'PY' || fail "$manifest"
import json, sys
m = json.load(open(sys.argv[1]))
assert m["name"] == "org.koral.koral" and m["type"] == "stdio", m
assert m["path"] == sys.argv[2], m["path"]
allowed = m.get("allowed_origins") or m.get("allowed_extensions")
assert allowed in (["chrome-extension://%s/" % sys.argv[3]], ["save@koral.invalid"]), allowed
PY
  done
  python3 -c 'import sys, zipfile; sys.exit("manifest.json" not in zipfile.ZipFile(sys.argv[1]).namelist())' \
    "$prefix/share/koral/browser/koral-firefox.xpi" || fail "the Firefox extension holds no manifest"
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
