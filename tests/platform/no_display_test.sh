#!/usr/bin/env bash
# Without a display the program says so and fails; it never runs unseen on a driver that draws
# nowhere.
set -uo pipefail
program=$1
status=0
check() {
  local name=$1 want=$2
  shift 2
  local err rc
  err=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$@" "$program" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 124 ]; then
    echo "FAIL $name: exit status $rc"
    status=1
  elif ! grep -q "no display" <<<"$err" || ! grep -qF "$want" <<<"$err"; then
    echo "FAIL $name: no clear message on standard error, got: $err"
    status=1
  else
    echo "ok   $name: $err"
  fi
}
check "no DISPLAY" "neither DISPLAY" env -u SDL_VIDEODRIVER
check "offscreen driver" "shows nothing" env SDL_VIDEODRIVER=offscreen
check "dummy driver" "shows nothing" env SDL_VIDEODRIVER=dummy
# A display that no server answers on is named, not mistaken for a driver that shows nothing.
check "unreachable DISPLAY" 'cannot reach the display ":97"' env -u SDL_VIDEODRIVER DISPLAY=:97
exit $status
