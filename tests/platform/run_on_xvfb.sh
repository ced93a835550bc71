#!/usr/bin/env bash
# Runs a test program on a virtual X screen of its own (Xvfb, whose GL is Mesa's software one).
#
# Usage: run_on_xvfb.sh [--gl] PROGRAM [ARGS...]
#   --gl  the program loads the GL driver (under AddressSanitizer it is then loaded first, below)
# Exits 77 (skipped) when Xvfb is not installed; otherwise with the program's status.
set -euo pipefail
gl=no
if [ "${1:-}" = --gl ]; then
  gl=yes
  shift
fi

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipping $1"
  exit 77
fi
for tool in xprop objdump; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps)"; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb chooses a free display number and writes it to descriptor 3, so parallel runs never meet;
# -noreset keeps it taking clients after the readiness probe below leaves.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>"$work/xvfb.err" &
xvfb=$!
for ((i = 0; i < 900; i++)); do
  if [ -s "$work/display" ]; then
    export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    xprop -root >/dev/null 2>&1 && break
  fi
  kill -0 "$xvfb" 2>/dev/null || { echo "FAIL: Xvfb ended: $(cat "$work/xvfb.err")"; exit 1; }
  sleep 0.1
done
xprop -root >/dev/null 2>&1 || { echo "FAIL: Xvfb takes no clients"; exit 1; }

export SDL_AUDIODRIVER=dummy GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
# Under AddressSanitizer the leak check stays on, as in desktop_e2e_test.sh: SDL loads the X and
# GL libraries with dlopen and unloads them at exit, which leaves their allocations without
# names; loaded first, they stay, and system_leaks.supp names them. The GL ones only where the
# program loads them itself: a program that must not map them is tested without.
runner=()
asan=$(objdump -p "$1" | awk '/NEEDED/ && /libasan/ && !found {print $2; found = 1}')
if [ -n "$asan" ]; then
  pinned=$asan
  libs=(libX11.so.6 libXext.so.6 libXcursor.so.1 libXi.so.6 libXfixes.so.3 libXrandr.so.2 libXss.so.1)
  if [ "$gl" = yes ]; then
    libs+=(libGL.so.1 libEGL.so.1 libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so)
  fi
  for lib in "${libs[@]}"; do pinned+=":$lib"; done
  runner=(env LD_PRELOAD="$pinned"
    LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/system_leaks.supp:print_suppressions=0")
fi
status=0
"${runner[@]}" "$@" || status=$?
exit "$status"
