#!/usr/bin/env bash
# Without a display the program says so and fails; it never runs unseen on a driver that draws
# nowhere.
set -uo pipefail
program=$1
status=0
check() {
  local name=$1
  shift
  local err rc
  err=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$@" "$program" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "FAIL $name: exit status $rc"
    status=1
  elif ! grep -q "no display" <<<"$err"; then
    echo "FAIL $name: no clear message on standard error, got: $err"
    status=1
  else
    echo "ok   $name: $err"
  fi
}
check "no DISPLAY" env -u SDL_VIDEODRIVER
check "offscreen driver" env SDL_VIDEODRIVER=offscreen
check "dummy driver" env SDL_VIDEODRIVER=dummy
exit $status
