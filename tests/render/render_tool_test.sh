#!/usr/bin/env bash
# The render tool draws its screen once, in stripes of rows encoded as they come; its PNG must be,
# byte for byte, the shot play takes of the same screen drawn whole. At 1920x1440 the large looks
# are painted in bands and the stripes cut through them.
# Usage: render_tool_test.sh RENDER PLAY
set -euo pipefail
render=$1 play=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'click play_button/play_bt' >"$work/script"
for size in 1366x768 1920x1440; do
  "$render" --size "$size" --script "$work/script" --out "$work/render.png" >/dev/null
  printf 'click play_button/play_bt\nshot %s\n' "$work/play.png" | "$play" --screen "$size" >/dev/null
  cmp "$work/render.png" "$work/play.png" || { echo "render and play's shot differ at $size"; exit 1; }
done
echo "render and play's shot agree"
