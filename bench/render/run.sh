#!/usr/bin/env bash
# Prints the renderer's figures, each as a ratio measured in this one run:
#   warm full redraw of the dressing screen at 1920x1080 against a memset of the frame (<= 15x),
#   the cold first frame and the cache's bytes after it,
#   a frame during a drag against a warm full redraw (<= 10%),
#   frames drawn while nothing changes (0),
#   `render` to PNG at 1600x1200 as a whole process against rsvg-convert and resvg on the same
#   screen's flat SVG (ours must be the fastest).
# Usage: bench/render/run.sh [BUILD_DIR]   (default build/; build it first)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bin="$build/bin"
work="$build/bench-render"
mkdir -p "$work"

[ -x "$bin/render_bench" ] || { echo "no $bin/render_bench: build first" >&2; exit 1; }

"$bin/render_bench" --benchmark_format=json --benchmark_min_time=0.5 \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null

# The play commands that lead from the intro to the dressing screen.
printf 'click play_button/play_bt\n' >"$work/dressing.txt"
peer=1
pak="$bin/Appli.pak"
if [ ! -x "$bin/render" ] || [ ! -f "$pak" ]; then
  echo "note: no render tool or no $pak; the peer comparison is left out" >&2
  peer=0
fi

resvg=""
if [ $peer = 1 ]; then
  "$bin/render" "$pak" --size 1600x1200 --script "$work/dressing.txt" \
    --svg "$work/dressing.svg" --out "$work/dressing.png" >/dev/null
  # resvg from the npm registry, kept under build/ (never committed).
  if command -v npm >/dev/null; then
    if [ ! -x "$build/peer/node_modules/.bin/resvg-js" ]; then
      npm install --silent --no-audit --no-fund --prefix "$build/peer" @resvg/resvg-js-cli \
        >/dev/null 2>&1 || true
    fi
    [ -x "$build/peer/node_modules/.bin/resvg-js" ] && resvg="$build/peer/node_modules/.bin/resvg-js"
  fi
  command -v rsvg-convert >/dev/null || echo "note: rsvg-convert missing (apt-get install librsvg2-bin)" >&2
fi

python3 - "$work" "$bin" "$pak" "$peer" "$resvg" <<'PY'
import json, os, shutil, subprocess, sys, time

work, bin_dir, pak, peer, resvg = sys.argv[1:6]
runs = {b["name"]: b for b in json.load(open(os.path.join(work, "bench.json")))["benchmarks"]}

def ms(name):
    b = runs[name]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale

screen = runs["BM_WarmFullRedraw"].get("label", "?")
memset, warm, cold, drag = (ms(n) for n in
                            ("BM_MemsetFrame", "BM_WarmFullRedraw", "BM_ColdFirstFrame", "BM_DragFrame"))
cache = runs["BM_ColdFirstFrame"]["cache_bytes"]
idle = runs["BM_IdleFrame"]["frames_drawn"]
print(f"screen: dressing screen, 1920x1080 ({screen})")
print(f"warm full redraw / memset of the frame: {warm / memset:6.2f}x   "
      f"({warm:.3f} ms / {memset:.3f} ms; target <= 15x)")
print(f"cold first frame / warm full redraw:     {cold / warm:6.2f}x   "
      f"({cold:.2f} ms; cache after it {cache / 2**20:.1f} MiB, "
      f"{runs['BM_ColdFirstFrame']['looks']:.0f} looks)")
print(f"drag frame / warm full redraw:           {100 * drag / warm:6.2f}%   "
      f"({drag:.3f} ms, {runs['BM_DragFrame']['damage_px']:.0f} px redrawn; target <= 10%)")
print(f"frames drawn while idle:                 {idle:6.0f}    "
      f"(of {runs['BM_IdleFrame']['iterations']} calls; target 0)")

if peer != "1":
    sys.exit(0)

def best_of(cmd, n=7):
    times = []
    for _ in range(n):
        t = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return min(times) * 1e3

script = os.path.join(work, "dressing.txt")
svg = os.path.join(work, "dressing.svg")
ours = best_of([os.path.join(bin_dir, "render"), pak, "--size", "1600x1200", "--script", script,
                "--out", os.path.join(work, "ours.png")])
print(f"peer, 1600x1200 to PNG, whole process (best of 7): render {ours:.1f} ms")
if shutil.which("rsvg-convert"):
    t = best_of(["rsvg-convert", "-w", "1600", "-h", "1200", "-o",
                 os.path.join(work, "rsvg.png"), svg])
    print(f"  rsvg-convert / render: {t / ours:6.2f}x   ({t:.1f} ms)")
if resvg:
    t = best_of([resvg, svg, os.path.join(work, "resvg.png")])
    print(f"  resvg / render:        {t / ours:6.2f}x   ({t:.1f} ms)")
PY
