#!/usr/bin/env bash
# The program as installed into PREFIX: its options work without a display, it finds its package
# in the installed tree (moved or not) and names the folders it tried when the package is gone,
# and the installed package starts the game headless through play.
#
# Usage: installed_program_test.sh PREFIX VERSION PLAY
set -uo pipefail
prefix=$1 version=$2 play=$3
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL $*"
  status=1
}
# Runs the program with no display at all; sets out, err and rc.
run() {
  out=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$@" 2>"$work/err")
  rc=$?
  err=$(cat "$work/err")
}

program=$prefix/bin/dressup
[ -x "$program" ] || { echo "FAIL: no program at $program"; exit 1; }
# Installed as the Debian package installs it: without its debug information.
if command -v readelf >/dev/null; then
  readelf -S "$program" | grep -q '\.debug_info' && fail "the installed program is not stripped"
fi

run "$program" --version
[ "$rc" -eq 0 ] && [ "$out" = "dressup $version" ] ||
  fail "--version: status $rc, printed '$out' $err"
run "$program" --help
[ "$rc" -eq 0 ] && [[ $out == "Usage: dressup"* ]] && [[ $out == *--version* ]] ||
  fail "--help: status $rc, printed '$out' $err"
run "$program" -h --version
[ "$rc" -eq 0 ] && [[ $out == "Usage: dressup"* ]] || fail "-h --version: status $rc, '$out'"

# Mistakes on the command line: status 2, the reason on standard error, nothing on standard output.
while IFS='|' read -r name args expected; do
  read -ra argv <<<"$args"
  run "$program" "${argv[@]}"
  if [ "$rc" -ne 2 ] || [[ $err != *"$expected"* ]] || [ -n "$out" ]; then
    fail "$name: status $rc, stdout '$out', stderr '$err'"
  fi
done <<'CASES'
unknown option|--fullscreen|unknown option '--fullscreen'
unknown short option|-v|unknown option '-v'
stray argument|Appli.pak|unexpected argument 'Appli.pak'
mistake after a good option|--version --bogus|unknown option '--bogus'
CASES

# With no options it gets as far as the display: the package was found in share/dressup.
run "$program"
[ "$rc" -eq 1 ] && [[ $err == *"no display"* ]] || fail "plain start: status $rc, '$err'"

# A moved tree still finds its package, started through a link from elsewhere too; without the
# package, the error names the folders tried.
cp -a "$prefix" "$work/moved"
ln -s "$work/moved/bin/dressup" "$work/link"
for started in "$work/moved/bin/dressup" "$work/link"; do
  run "$started"
  [[ $err == *"no display"* ]] || fail "moved tree from $started: status $rc, '$err'"
done
rm "$work/moved/share/dressup/Appli.pak"
run "$work/moved/bin/dressup"
tried="no Appli.pak in $work/moved/bin or $work/moved/share/dressup"
[ "$rc" -eq 1 ] && [[ $err == *"$tried"* ]] || fail "no package: status $rc, '$err'"

# The installed package starts the game headless and reaches the dressing screen.
printf 'click play_button/play_bt\nadvance 3000\nget scenario/body/head\n' >"$work/commands"
out=$("$play" --content "$prefix/share/dressup/Appli.pak" <"$work/commands" 2>&1)
[[ $out == "scenario/body/head "*"visible=1"* ]] && [[ $out != *error* ]] ||
  fail "headless start from the installed package: $out"

[ "$status" -eq 0 ] && echo "ok: the installed program"
exit $status
