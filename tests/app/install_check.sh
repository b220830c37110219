#!/usr/bin/env bash
# Installs into a temporary prefix, then checks what a desktop gets from it: the
# programs, a valid desktop entry whose types and icon are there, the DICOM type,
# the help, and an installed program that keeps its files in the user's folders.
# install_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_check: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for p in vistranel vistranel-cli vistranel-makedb; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
done

entry=$prefix/share/applications/vistranel.desktop
[ -f "$entry" ] || fail "no desktop entry"
# Hints (a category that could be paired with another) are advice; errors and warnings fail.
report=$(desktop-file-validate "$entry") || { echo "$report" >&2; fail "the desktop entry does not validate"; }
if echo "$report" | grep -qE ': (error|warning):'; then echo "$report" >&2; fail "the desktop entry has warnings"; fi
grep -qx 'Exec=vistranel %F' "$entry" || fail "the entry does not pass the files to the program"
grep -qx 'Icon=vistranel' "$entry" || fail "the entry names another icon"
types=$(sed -n 's/^MimeType=//p' "$entry")
for t in image/jpeg image/png image/tiff image/bmp image/gif image/jp2 image/x-portable-pixmap application/dicom; do
  case ";$types" in *";$t;"*) ;; *) fail "the entry does not open $t" ;; esac
done

for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vistranel.png
  [ -f "$icon" ] || fail "no ${size}px icon"
  got=$(identify -format '%wx%h' "$icon")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done
# Drawn, not empty: the large icon has many colours.
[ "$(identify -format '%k' "$prefix/share/icons/hicolor/256x256/apps/vistranel.png")" -gt 100 ] ||
  fail "the icon is nearly blank"

# The shared MIME database takes the package file and learns the program's DICOM name.
xml=$prefix/share/mime/packages/vistranel.xml
[ -f "$xml" ] || fail "no MIME package"
mime=$work/mime
mkdir -p "$mime/packages"
cp "$xml" "$mime/packages/"
update-mime-database "$mime" >"$work/mime.log" 2>&1 ||
  { cat "$work/mime.log" >&2; fail "update-mime-database refuses the MIME package"; }
grep -q 'application/dicom:\*\.dicom' "$mime/globs2" || fail "*.dicom is not application/dicom"

# Every help page is installed.
for page in $(sed -n 's|.*<file alias="\([^"]*\)".*|\1|p' "$src/src/app/help.qrc"); do
  [ -f "$prefix/share/vistranel/help/$page" ] || fail "help page $page is not installed"
done

# The installed tools run from the prefix.
# (Read whole before matching: a reader that stops early would break the writer's pipe.)
usage=$("$prefix/bin/vistranel-cli" --help) || fail "the installed vistranel-cli does not run"
grep -q -- '--rotate' <<<"$usage" || fail "the installed vistranel-cli lists no steps"
version=$("$prefix/bin/vistranel" --version) || fail "the installed vistranel does not run"
grep -q 'vistranel' <<<"$version" || fail "the installed vistranel gives no version"

# Started from elsewhere with a DICOM file, the installed program makes its database in
# the XDG data folder and its scratch files in the XDG cache folder, nothing in the prefix.
mkdir -p "$work/home" "$work/elsewhere"
cp "$src/tests/dicom/fixtures/grey8.dcm" "$work/elsewhere/s.dicom"
touch "$work/stamp"
sleep 1
(
  cd "$work/elsewhere"
  export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
  unset VISTRANEL_HOME
  exec "$prefix/bin/vistranel" s.dicom >"$work/gui.log" 2>&1
) &
pid=$!
for _ in $(seq 1 600); do
  [ -f "$work/cache/vistranel/text.txt" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
[ -f "$work/data/vistranel/data/comm.db" ] || { cat "$work/gui.log" >&2; fail "no user database in the XDG data folder"; }
[ -f "$work/cache/vistranel/text.txt" ] || { cat "$work/gui.log" >&2; fail "no DICOM listing in the XDG cache folder"; }
written=$(find "$prefix" -newer "$work/stamp" -type f)
[ -z "$written" ] || fail "the program wrote into its installation: $written"
echo "install_check: ok"
