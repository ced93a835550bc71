#!/usr/bin/env bash
# The real desktop program on a virtual X screen (960 x 544, with a window manager so that full
# screen takes the whole screen): a click with xdotool, a screenshot compared with the headless
# `play` tool's shot after the same commands, the music on the disk audio driver, a picture saved
# through the real zenity dialog, and the menu key quitting.
#
# With --bare, on a 1280 x 800 screen with no window manager (a kiosk, a bare X server): the
# window must still cover the whole screen and show the whole stage; the test ends after the
# first screenshot.
#
# Usage: desktop_e2e_test.sh BIN_DIR [--bare]   (BIN_DIR holds dressup, play and Appli.pak)
# Exits 77 (skipped) when Xvfb is not installed; every other missing tool is a failure.
set -euo pipefail
# A command that fails where no check is written names itself rather than ending the test mute.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)"' ERR
bin=$1
bare=0
[ "${2:-}" = --bare ] && bare=1
if [ "$bare" -eq 1 ]; then
  readonly width=1280 height=800
else
  readonly width=960 height=544
fi

if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipping the desktop end-to-end test"
  exit 77
fi
for tool in matchbox-window-manager xdotool xprop import compare identify sox zenity pgrep objdump; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps)"; exit 1; }
done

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
  if [ -s "$work/dressup.err" ]; then sed 's/^/  dressup: /' "$work/dressup.err"; fi
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Xvfb chooses a free display number and writes it to descriptor 3, so parallel runs never meet.
# Without -noreset the server resets when its last client leaves (the readiness probe below) and
# refuses connections meanwhile, so the window manager could fail to open the display.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.err" &
pids+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# Start-up waits poll with generous limits: on a loaded machine (ctest -j, a CI runner) the
# window manager and the first frame can take many seconds, and a short limit fails for nothing.
# The server may name its display a moment before it takes clients.
wait_for 900 sh -c 'xprop -root >/dev/null 2>&1' ||
  fail "the X server on $DISPLAY takes no clients: $(cat "$work/xvfb.err")"
if [ "$bare" -eq 0 ]; then
  matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
  wm=$!
  pids+=("$wm")
  wm_ready() {
    kill -0 "$wm" 2>/dev/null || fail "the window manager ended: $(cat "$work/wm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
  }
  wait_for 900 wm_ready || fail "the window manager did not start within 90 s"
fi

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
source "$(dirname "$0")/asan_preload.sh"
runner=()
pinned=$(asan_preload "$bin/dressup" --gl)
if [ -n "$pinned" ]; then
  # The dialog is no program of ours: it runs without the sanitizer's runtime.
  mkdir "$work/plain"
  printf '#!/bin/sh\nunset LD_PRELOAD LSAN_OPTIONS ASAN_OPTIONS\nexec %s "$@"\n' \
    "$(command -v zenity)" >"$work/plain/zenity"
  chmod +x "$work/plain/zenity"
  runner=(env LD_PRELOAD="$pinned" PATH="$work/plain:$PATH"
    LSAN_OPTIONS="suppressions=$asan_suppressions:print_suppressions=0")
fi
"${runner[@]}" "$bin/dressup" >"$work/dressup.out" 2>"$work/dressup.err" &
game=$!
pids+=("$game")
started=$(date +%s%N)

# Polled as a whole: a window may go again between the search and the query while the program
# and the window manager settle it into full screen.
geometry=none
full_screen_window() {
  kill -0 "$game" 2>/dev/null || fail "the program ended before it showed a window"
  window=$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | tail -n 1) || return 1
  [ -n "$window" ] || return 1
  geometry=$(xdotool getwindowgeometry "$window" 2>/dev/null |
    awk '/Position/ {sub(/ .*/, "", $2); place = $2} /Geometry/ {print $2 "+" place}') || return 1
  [ "$geometry" = "${width}x${height}+0,0" ]
}
wait_for 900 full_screen_window ||
  fail "the program showed no full-screen window within 90 s (last geometry: $geometry)"

# The intro shows once the content has loaded: the screen is no longer one colour.
colours() { import -window root png:- 2>/dev/null | identify -format '%k' - 2>/dev/null; }
shown() { [ "$(colours)" -gt 16 ]; }
wait_for 900 shown || fail "the game never showed its intro"
# Xvfb's GL draws in software: frames are drawn straight into the window surface, which has the
# frame's layout, as the debug log says; the screenshots below see that path.
grep -q "display: the window surface, drawn in place" "$work/dressup.err" ||
  fail "no window surface drawn in place under a software GL: $(cat "$work/dressup.err")"

# The headless player replays the commands so far; its answers give the points to click.
commands=()
play() { printf '%s\n' "${commands[@]}" "$@" | "$bin/play" --screen "${width}x${height}"; }

# Prints "SCREEN_X SCREEN_Y GAME_X GAME_Y" for the centre of a view's box: the screen pixel to
# click and the same point in game units for the headless player.
point_of() {
  play fit "get $1" | awk -v path="$1" '
    /^fit / { for (i = 2; i <= NF; i++) { split($i, kv, "="); fit[kv[1]] = kv[2] } }
    index($0, path " ") == 1 {
      for (i = 2; i <= NF; i++) if ($i ~ /^box=/) { sub("box=", "", $i); split($i, b, ",") }
    }
    /^error/ { print "error " $0; exit }
    END {
      if (!("x" in fit) || !(4 in b)) exit 1
      sx = int(fit["x"] + (b[1] + b[3]) / 2 * fit["scaleX"] + 0.5)
      sy = int(fit["y"] + (b[2] + b[4]) / 2 * fit["scaleY"] + 0.5)
      printf "%d %d %.6f %.6f\n", sx, sy, (sx - fit["x"]) / fit["scaleX"], (sy - fit["y"]) / fit["scaleY"]
    }'
}

# Presses a view in both runs: xdotool on the real window, down/up in the headless commands.
press() {
  local p
  p=$(point_of "$1") || fail "no point to press on $1"
  read -r sx sy gx gy <<<"$p"
  xdotool mousemove --sync "$sx" "$sy" click 1
  commands+=("move $gx $gy" "down $gx $gy" "up $gx $gy" "advance $2")
  sleep "$(awk -v ms="$2" 'BEGIN { print ms / 1000 }')"
}

# Once the play button's change has settled, the screen equals a headless shot but for
# antialiasing noise. The room's loop shows each of its two looks for a second: one of the two
# shots a second apart is at the screen's moment of it.
press "@play_mc_189/play_bt" 1500
import -window root "$work/real.png"
play "shot $work/headless.png" "advance 1000" "shot $work/headless2.png" >/dev/null
[ -s "$work/headless.png" ] && [ -s "$work/headless2.png" ] || fail "the headless player made no shot"
differing=$(compare -metric AE -fuzz 6% "$work/real.png" "$work/headless.png" null: 2>&1 || true)
other=$(compare -metric AE -fuzz 6% "$work/real.png" "$work/headless2.png" null: 2>&1 || true)
[[ "$other" =~ ^[0-9]+$ ]] && [[ "$differing" =~ ^[0-9]+$ ]] && [ "$other" -lt "$differing" ] &&
  { differing=$other; cp "$work/headless2.png" "$work/headless.png"; }
limit=$((width * height / 200))
[[ "$differing" =~ ^[0-9]+$ ]] || fail "cannot compare the screenshots: $differing"
[ "$differing" -le "$limit" ] ||
  { cp "$work/real.png" "$work/headless.png" /tmp/ 2>/dev/null || true
    fail "$differing pixels differ from the headless shot (at most $limit may)"; }
echo "ok   screen after the play button: $differing of $((width * height)) pixels differ"

quit_with_menu_key() {
  xdotool key Menu
  wait_for 100 sh -c "! kill -0 $game 2>/dev/null" || fail "the menu key did not quit the game"
  local status=0
  wait "$game" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  echo "ok   the menu key quits ($(( ($(date +%s%N) - started) / 1000000 )) ms after the start)"
}
if [ "$bare" -eq 1 ]; then
  quit_with_menu_key
  exit 0
fi

# The music: the disk driver writes S16LE 44.1 kHz stereo in real time.
wait_for 50 test -s "$work/audio.raw" || fail "no audio output"
rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/audio.raw" -n stat 2>&1 |
  awk '/RMS +amplitude/ {print $3}')
awk -v r="$rms" 'BEGIN { exit !(r > 0.001) }' || fail "the audio output is silent (RMS $rms)"
echo "ok   music plays (RMS amplitude $rms)"

# The picture: done, then the picture button; the player types a path into zenity.
press "other_menu/done_bt" 800
press "@save_bt_mc_156/save_bt" 0
wait_for 100 pgrep -P "$game" -x zenity >/dev/null || fail "no save dialog opened"
dialog_pid=$(pgrep -P "$game" -x zenity | head -n 1)
dialog=$(timeout 20 xdotool search --sync --onlyvisible --pid "$dialog_pid" | head -n 1) ||
  fail "the save dialog shows no window"
mkdir "$work/pictures"
target="$work/pictures/my picture.jpg"
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 15 "$target"
xdotool key Return
wait_for 100 test -s "$target" || fail "no picture was saved at $target"
wait_for 50 sh -c "! kill -0 $dialog_pid 2>/dev/null" || fail "the dialog did not close"
info=$(identify -format '%m %w %h' "$target" 2>&1) || fail "the picture is no valid image: $info"
[ "$info" = "JPEG 800 600" ] || fail "the picture is $info, not an 800 x 600 JPEG"
[ "$(ls -A "$work/pictures" | wc -l)" -eq 1 ] || fail "files left beside the picture: $(ls -A "$work/pictures")"
play "picture $work/headless.jpg" >/dev/null
differing=$(compare -metric AE -fuzz 6% "$target" "$work/headless.jpg" null: 2>&1 || true)
[[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le $((800 * 600 / 200)) ] ||
  fail "the picture differs from the headless one: $differing"
echo "ok   picture saved through zenity: $info, $differing pixels differ from the headless one"

# The menu key quits at once.
quit_with_menu_key

# A damaged package: the player sees an empty game area and a message box that says why, the
# maintainer reads it on standard error; closing the box (its button, Return or Escape) quits.
mkdir "$work/damaged"
cp "$bin/dressup" "$work/damaged/"
head -c -1 "$bin/Appli.pak" >"$work/damaged/Appli.pak"
notice_box() { xdotool search --onlyvisible --name "^Dress-up cannot start$" 2>/dev/null | head -n 1; }
# Starts the game on the damaged package and waits for its message box; sets `damaged`.
start_damaged() {
  "${runner[@]}" "$work/damaged/dressup" >"$work/damaged.out" 2>"$work/damaged.err" &
  damaged=$!
  pids+=("$damaged")
  wait_for 300 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Dress-up cannot start\$' 2>/dev/null)\" ]" ||
    fail "no message box tells the player why the game cannot start ($1): $(cat "$work/damaged.err")"
}
start_damaged "first start"
grep -q "the content did not load: .*Appli.pak: the package is damaged" "$work/damaged.err" ||
  fail "no reason for the damaged package: $(cat "$work/damaged.err")"
box=$(notice_box)
xdotool windowactivate --sync "$box" key --clearmodifiers Return
wait_for 100 sh -c "! kill -0 $damaged 2>/dev/null" || fail "closing the message box did not quit"
status=0
wait "$damaged" || status=$?
[ "$status" -eq 1 ] || fail "the game that could not start ended with status $status, not 1"
echo "ok   a damaged package gives its reason: $(grep -m 1 "did not load" "$work/damaged.err")"
echo "ok   its message box shows, and closing it quits with status 1"

start_damaged "second start"
xdotool windowactivate --sync "$(notice_box)" key --clearmodifiers Escape
wait_for 100 sh -c "! kill -0 $damaged 2>/dev/null" || fail "Escape in the message box did not quit"
echo "ok   Escape in the message box quits as well"

# Ended another way while the box is open, the game closes the box with it.
start_damaged "third start"
box_pid=$(pgrep -P "$damaged" | head -n 1)
[ -n "$box_pid" ] || fail "the message box is no child of the game"
kill -TERM "$damaged"
wait_for 100 sh -c "! kill -0 $damaged 2>/dev/null" || fail "SIGTERM did not end the game under the notice"
wait_for 50 sh -c "! kill -0 $box_pid 2>/dev/null" || fail "the message box outlived the game"
echo "ok   a game ended under its message box closes the box"
