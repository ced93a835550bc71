#!/usr/bin/env bash
# What the desktop finds in PREFIX: one menu entry whose program, icon and metainfo are there, the
# icon at every size drawn over transparency, the screenshot named in the metainfo among the
# build's shots, the release that the program reports, and the bundled font with its licence.
#
# Usage: desktop_files_test.sh PREFIX VERSION SCREENSHOT_DIR
set -uo pipefail
prefix=$1 version=$2 shots=$3
share=$prefix/share
status=0
fail() {
  echo "FAIL $*"
  status=1
}
for tool in identify convert rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps)"; exit 1; }
done

entries=("$share"/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -f "${entries[0]}" ]; then
  echo "FAIL: not one menu entry: ${entries[*]}"
  exit 1
fi
entry=${entries[0]}
id=$(basename "$entry" .desktop)
key() { sed -n "s/^$1=//p" "$entry"; }

[ -x "$prefix/bin/$(key Exec)" ] || fail "Exec=$(key Exec) is not an installed program"
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon), not the entry's id $id"
[[ ";$(key Categories)" == *";Game;"* ]] || fail "Categories=$(key Categories) lacks Game"

for size in 48 64 128 256 512; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$icon" ]; then
    fail "no ${size}px icon"
    continue
  fi
  got=$(identify -format '%m %wx%h' "$icon")
  [ "$got" = "PNG ${size}x${size}" ] || fail "$icon is $got"
  # A corner shows through; the middle of the head does not.
  alpha=$(convert "$icon" -alpha extract -format '%[fx:p{0,0}] %[fx:p{w/2,h/2}]' info:)
  [ "$alpha" = "0 1" ] || fail "$icon: alpha at the corner and the centre is $alpha, not 0 1"
done
# The scalable icon, drawn by another renderer, shows through at the corner too.
svg=$share/icons/hicolor/scalable/apps/$id.svg
alpha=$(rsvg-convert -w 64 -h 64 "$svg" |
  convert - -alpha extract -format '%[fx:p{0,0}] %[fx:p{w/2,h/2}]' info:)
[ "$alpha" = "0 1" ] || fail "$svg: alpha at the corner and the centre is '$alpha', not 0 1"

metainfo=$share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
image=$(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$metainfo")
[[ $image == https://* ]] || fail "the screenshot's address '$image' is not a web address"
shot=$shots/$(basename "$image")
[ "$(identify -format '%m %wx%h' "$shot" 2>/dev/null)" = "PNG 800x664" ] ||
  fail "the screenshot $shot was not taken"

for file in Quicksand-Regular.ttf Quicksand-Bold.ttf OFL.txt; do
  [ -s "$share/dressup/fonts/$file" ] || fail "no bundled $file"
done

[ "$status" -eq 0 ] && echo "ok: the desktop files of $id"
exit $status
