#!/usr/bin/env bash
# The Debian package unpacked with dpkg-deb: its program reports the version and finds the
# package's data beside it; its dependencies come from the libraries the program links.
# Usage: deb_unpacked_test.sh DEB_DIR VERSION
set -uo pipefail
debs=$1 version=$2
deb=$debs/dressup.deb
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed: skipping"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL $*"
  status=1
}

dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }
program=$(find "$work/root/usr" -path '*/games/dressup' -o -path '*/bin/dressup' | head -n 1)
[ -n "$program" ] || { echo "FAIL: no dressup program in the package"; exit 1; }
out=$("$program" --version 2>&1)
[ "$out" = "dressup $version" ] || fail "--version printed '$out'"
err=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$program" 2>&1 >/dev/null)
[[ $err == *"no display"* ]] || fail "the unpacked program did not find its package: $err"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libcairo2 libturbojpeg0; do
  [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library: $depends"
done

[ "$(dpkg-deb -f "$deb" Recommends)" = "zenity | kdialog" ] ||
  fail "the package does not recommend the save dialogs: $(dpkg-deb -f "$deb" Recommends)"

[ "$status" -eq 0 ] && echo "ok: the unpacked package"
exit $status
