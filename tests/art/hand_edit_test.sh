#!/usr/bin/env bash
# An SVG edited by hand shows in the game: the t-shirt's fill changed in doll.svg, the art packed
# again, and the dressing screen of the new package shows her in green.
# Usage: hand_edit_test.sh ASSETS PACK PLAY
set -euo pipefail
assets=$1 pack=$2 play=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$assets" "$work/assets"
# every fill of the t-shirt's own symbol, and nothing else in the file
perl -0pi -e 's{(<symbol[^>]*\bid="look_tops_01".*?</symbol>)}{($b=$1)=~s/fill="#[0-9a-f]{6}"/fill="#20c040"/g;$b}se' \
  "$work/assets/art/doll.svg"
cmp -s "$assets/art/doll.svg" "$work/assets/art/doll.svg" && { echo "FAIL: the edit changed nothing"; exit 1; }
"$pack" --assets "$work/assets" --out-scene "$work/scene.pak" --out "$work/Appli.pak" \
  --contract "$work/assets/contract.txt"
colour() {  # the pixel on her top, below the neck, in the dressing screen of package $1
  printf 'press play_button/play_bt\nshot %s\n' "$work/shot.png" | "$play" --content "$1" >/dev/null
  convert "$work/shot.png" -format '%[fx:int(255*p{205,384}.r)] %[fx:int(255*p{205,384}.g)] %[fx:int(255*p{205,384}.b)]' info:
}
rgb=$(colour "$work/Appli.pak")
read -r r g b <<<"$rgb"
echo "edited top: $r $g $b"
[ "$g" -gt $((r + 60)) ] && [ "$g" -gt $((b + 60)) ] || { echo "FAIL: the edit does not show"; exit 1; }
rgb=$(colour "$(dirname "$play")/Appli.pak")
read -r r g b <<<"$rgb"
echo "committed top: $r $g $b"
[ "$g" -lt $((r + 60)) ] || { echo "FAIL: the committed top is green already"; exit 1; }
echo "ok   a hand edit of doll.svg shows in the game"
