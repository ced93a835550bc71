#!/usr/bin/env bash
# Runs a test program on a virtual X screen of its own (Xvfb, whose GL is Mesa's software one).
#
# Usage: run_on_xvfb.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when Xvfb is not installed; otherwise with the program's status.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipping $1"
  exit 77
fi
command -v xprop >/dev/null || { echo "FAIL: xprop is missing (scripts/install-deps)"; exit 1; }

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
status=0
"$@" || status=$?
exit "$status"
