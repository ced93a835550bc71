#!/usr/bin/env bash
# A desktop soak: the real program on a virtual X screen (Xvfb with a window manager) under random
# clicks and drags for MINUTES (default 5), the save dialog a stand-in that answers at once, so
# that pictures are saved too. Each minute it samples the program's resident memory, open file
# descriptors, threads and child processes, and prints the curve. Fails when the program dies,
# when its descriptors or threads at the end are more than after the first minute, or when a
# child is left behind, or when the program, ended with SIGTERM, exits with an error (a sanitizer
# build reports its leaks there).
#
# Usage: bench/platform/soak.sh [MINUTES] [BIN_DIR]   (BIN_DIR holds dressup and Appli.pak;
#        default build/bin). SOAK_SEED picks the random input (default 27).
set -euo pipefail
minutes=${1:-5}
bin=${2:-build/bin}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || ((minutes == 0)); then
  echo "usage: bench/platform/soak.sh [MINUTES] [BIN_DIR]" >&2
  exit 2
fi
for tool in xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done
readonly width=960 height=544
# On a virtual screen of its own, with a window manager.
if [ -z "${SOAK_SCREEN:-}" ]; then
  SOAK_SCREEN=1 exec "$(dirname "$0")/../../scripts/virtual-screen" --size "${width}x${height}" \
    "$0" "$@"
fi
RANDOM=${SOAK_SEED:-27}

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/dressup.err" ] && tail -n 20 "$work/dressup.err" | sed 's/^/  dressup: /'
  exit 1
}

# The save dialog answers a path at once; each save replaces the last picture.
mkdir "$work/bin" "$work/pictures"
printf '#!/bin/sh\necho "%s/pictures/soak.jpg"\n' "$work" >"$work/bin/zenity"
chmod +x "$work/bin/zenity"
runner=()
# shellcheck disable=SC1091
source "$(dirname "$0")/../../tests/platform/asan_preload.sh"
pinned=$(asan_preload "$bin/dressup" --gl)
if [ -n "$pinned" ]; then
  runner=(env LD_PRELOAD="$pinned"
    LSAN_OPTIONS="suppressions=$asan_suppressions:print_suppressions=0")
fi
PATH="$work/bin:$PATH" SDL_AUDIODRIVER=dummy GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  "${runner[@]}" "$bin/dressup" >"$work/dressup.out" 2>"$work/dressup.err" &
game=$!
pids+=("$game")
for ((i = 0; i < 600; i++)); do
  kill -0 "$game" 2>/dev/null || fail "the program ended before it showed a window"
  [ -n "$(xdotool search --onlyvisible --pid "$game" 2>/dev/null)" ] && break
  sleep 0.1
done
sleep 2

field() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$game/status"; }
# The fewest children of three looks: a dialog stand-in may be between its start and its end.
children() {
  local least=999 n i
  for i in 1 2 3; do
    n=$(pgrep -c -P "$game" || true)
    ((n < least)) && least=$n
    sleep 0.2
  done
  echo "$least"
}
sample() {
  kill -0 "$game" 2>/dev/null || fail "the program died after $actions actions"
  local rss fds threads kids
  rss=$(field VmRSS)
  fds=$(find "/proc/$game/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  threads=$(field Threads)
  kids=$(children)
  printf '%6s %9.1f %5s %7s %8s %8s\n' "$1" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" \
    "$fds" "$threads" "$kids" "$actions"
  last_fds=$fds last_threads=$threads last_kids=$kids
}

random_point() { echo "$((RANDOM % width)) $((RANDOM % height))"; }
act() {
  local x y
  read -r x y <<<"$(random_point)"
  if ((RANDOM % 4 == 0)); then
    # A drag, in a few moves: from the wardrobe side mostly, to anywhere.
    local tx ty
    read -r tx ty <<<"$(random_point)"
    xdotool mousemove "$x" "$y" mousedown 1 \
      mousemove $(((x + tx) / 2)) $(((y + ty) / 2)) mousemove "$tx" "$ty" mouseup 1
  else
    xdotool mousemove "$x" "$y" click 1
  fi
  actions=$((actions + 1))
  sleep "0.$((RANDOM % 3))$((RANDOM % 10))"
}

actions=0
echo "minute   rss_mb   fds threads children  actions"
sample 0
first_fds=$last_fds first_threads=$last_threads
end=$(($(date +%s) + minutes * 60))
next=$(($(date +%s) + 60))
minute=0
while (($(date +%s) < end)); do
  act
  if (($(date +%s) >= next)); then
    minute=$((minute + 1))
    sample "$minute"
    if ((minute == 1)); then first_fds=$last_fds first_threads=$last_threads; fi
    next=$((next + 60))
  fi
done
sample end
saved=$(find "$work/pictures" -name '*.jpg' | wc -l)
echo "soak: $actions actions in $minutes minutes, pictures saved: $saved"
((last_fds <= first_fds)) || fail "open descriptors grew from $first_fds to $last_fds"
((last_threads <= first_threads)) || fail "threads grew from $first_threads to $last_threads"
((last_kids == 0)) || fail "$last_kids child processes left"
kill -TERM "$game"
status=0
wait "$game" || status=$?
((status == 0)) || fail "the program ended with status $status after SIGTERM"
echo "soak: ended by SIGTERM with status 0"
