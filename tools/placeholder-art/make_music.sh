#!/usr/bin/env bash
# Writes assets/sound/TitleMusic.ogg, the placeholder title tune: eight bars at 125 bpm
# (C, Am, F, G twice), a plucked lead, a soft bass and a light kick and hat, about 15 s, made to
# loop: every note is an exact number of samples and fades out before the next one starts, and
# the last bar resolves into the first.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../../assets/sound/TitleMusic.ogg}"
rate=44100
eighth=10584 # samples: 60 / 125 / 2 s at 44100 Hz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# sox -R: the same random numbers on every run (the pluck's noise), so the same bytes every time.
sx() { sox -R -V1 "$@"; }

# note VOICE NAME LENGTH_IN_EIGHTHS FILE
note() {
  local voice=$1 name=$2 len=$3 file=$4
  local samples=$((len * eighth))
  local d="${samples}s"
  case "$voice" in
    rest) sx -r $rate -c 1 -n "$file" trim 0 "$d" ;;
    lead) sx -r $rate -c 1 -n "$file" synth "$d" pluck "$name" fade q 0.004 "$d" 0.03 vol 0.9 ;;
    bell) sx -r $rate -c 1 -n "$file" synth "$d" sine "$name" fade l 0.004 "$d" "$((samples - 200))s" vol 0.25 ;;
    bass) sx -r $rate -c 1 -n "$file" synth "$d" triangle "$name" fade h 0.01 "$d" 0.08 vol 0.55 ;;
    kick) sx -r $rate -c 1 -n "$file" synth "$d" sine 110:40 fade q 0.002 "$d" 0.2 vol 0.8 ;;
    hat) sx -r $rate -c 1 -n "$file" synth "$d" whitenoise highpass 7000 fade q 0.001 "$d" 0.2 vol 0.12 ;;
  esac
}

# track NAME VOICE "NOTE:EIGHTHS ..." (a note of "-" is a rest)
track() {
  local name=$1 voice=$2 i=0 files=()
  for item in $3; do
    local n=${item%%:*} len=${item##*:} f
    f="$work/$name-$(printf %03d $i).wav"
    if [ "$n" = "-" ]; then note rest - "$len" "$f"; else note "$voice" "$n" "$len" "$f"; fi
    files+=("$f")
    i=$((i + 1))
  done
  sx "${files[@]}" "$work/$name.wav"
}

melody="C5:1 E5:1 G5:1 E5:1 C6:2 G5:2
A4:1 C5:1 E5:1 C5:1 A5:2 E5:2
F5:1 A5:1 C6:1 A5:1 F5:2 A5:2
G5:1 B5:1 D6:1 B5:1 G5:2 D5:2
E6:2 D6:1 C6:1 D6:2 C6:1 G5:1
A5:2 G5:1 E5:1 G5:2 E5:1 C5:1
F5:1 G5:1 A5:1 C6:1 B5:1 A5:1 G5:1 F5:1
D5:1 G5:1 B5:1 D6:1 C6:4"
bells="-:8 -:8 -:8 -:8 G6:4 E6:4 C6:4 E6:4 A6:4 F6:4 B6:4 G6:4"
bass="C3:2 G3:2 C3:2 G3:2 A2:2 E3:2 A2:2 E3:2 F2:2 C3:2 F2:2 C3:2 G2:2 D3:2 G2:2 D3:2
C3:2 G3:2 C3:2 G3:2 A2:2 E3:2 A2:2 E3:2 F2:2 C3:2 F2:2 C3:2 G2:2 D3:2 G2:2 B2:2"
kick="" hat=""
for _ in 1 2 3 4 5 6 7 8; do
  kick+="x:2 -:2 x:2 -:2 "
  hat+="-:1 x:1 -:1 x:1 -:1 x:1 -:1 x:1 "
done
track lead lead "$melody"
track bells bell "$bells"
track bass bass "$bass"
track kick kick "$kick"
track hat hat "$hat"

mkdir -p "$(dirname "$out")"
sx -m "$work/lead.wav" "$work/bells.wav" "$work/bass.wav" "$work/kick.wav" "$work/hat.wav" \
  "$work/mix.wav" gain -n -3
sx "$work/mix.wav" -C 1 "$out"
echo "wrote $out ($(stat -c %s "$out") bytes, $(soxi -D "$out") s)"
