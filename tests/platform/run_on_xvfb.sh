#!/usr/bin/env bash
# Runs a test program on a virtual X screen of its own (Xvfb, whose GL is Mesa's software one).
#
# Usage: run_on_xvfb.sh [--gl] PROGRAM [ARGS...]
#   --gl  the program loads the GL driver (under AddressSanitizer it is then loaded first: see
#         asan_preload.sh)
# Exits 77 (skipped) when Xvfb is not installed; otherwise with the program's status.
set -euo pipefail
gl=()
if [ "${1:-}" = --gl ]; then
  gl=(--gl)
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
source "$(dirname "$0")/asan_preload.sh"
runner=()
pinned=$(asan_preload "$1" "${gl[@]}")
if [ -n "$pinned" ]; then
  runner=(env LD_PRELOAD="$pinned" LSAN_OPTIONS="suppressions=$asan_suppressions:print_suppressions=0")
fi
status=0
"${runner[@]}" "$@" || status=$?
exit "$status"
