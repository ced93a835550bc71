#!/usr/bin/env bash
# Prints the renderer's and the desktop's figures at 1920x1080 and 3840x2160, medians of five
# runs, each beside what it is measured against in this one run:
#   warm full redraw of the dressing screen against an out-of-cache copy of the frame,
#   the cold first frame and the cache after it, a drag frame, frames drawn while idle,
#   the first frame after the press on play (the intro shown and warmed first),
#   p99 frame of a scripted 60-s game drawn after every change,
#   a cold render against librsvg in process on the same screen's flat SVG (1600x1200 and
#   3840x2880, render only, the two pictures compared by RMSE),
#   and, under Xvfb, start-up, present per drag frame, CPU per drag step and peak memory
#   (bench/platform/desktop_bench.py);
#   then the same figures from outside the program (bench/render/outside.py): the real desktop
#   program under Xvfb with a window manager and XTest input, CPU of all its threads from /proc,
#   start-up against a window that presents one frame through its surface, the scripted game's
#   p99 frame, page faults and peak memory, and librsvg on equal threads and equal work; each on
#   all CPUs and pinned to two.
# Usage: bench/render/run.sh [BUILD_DIR [OTHER_BUILD_DIR ...]]   (default build/; build first).
# With several build folders each figure is measured for all of them in the same run.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
builds=()
for b in "${@:-$root/build}"; do
  builds+=("$(cd "$b" && pwd)")
  [ -x "${builds[-1]}/bin/render_bench" ] || { echo "no $b/bin/render_bench: build first" >&2; exit 1; }
  [ -f "${builds[-1]}/bin/Appli.pak" ] || { echo "no $b/bin/Appli.pak: build first" >&2; exit 1; }
done

for b in "${builds[@]}"; do
  mkdir -p "$b/bench-render"
  "$b/bin/render_bench" --benchmark_format=json --benchmark_min_time=0.3 \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$b/bench-render/bench.json" --benchmark_out_format=json >/dev/null
  "$b/bin/game_frames_bench" 5 1920x1080 3840x2160 >"$b/bench-render/game.json"
done

python3 - "${builds[@]}" <<'PY'
import json, os, sys

builds = sys.argv[1:]

def load(b):
    runs = {}
    for r in json.load(open(os.path.join(b, "bench-render", "bench.json")))["benchmarks"]:
        if r.get("aggregate_name") == "median":
            runs[r["run_name"]] = r
    games = [json.loads(l) for l in open(os.path.join(b, "bench-render", "game.json")) if l.strip()]
    return runs, {g["size"]: g for g in games}

data = [load(b) for b in builds]

def ms(runs, name):
    r = runs.get(name)
    if not r:
        return float("nan")
    return r["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]

def row(label, values):
    print("  %-44s " % label + "   ".join("%-26s" % v for v in values))

print("%-46s " % "figure" + "   ".join("%-26s" % os.path.basename(os.path.dirname(b)) + "/" +
                                         os.path.basename(b) for b in builds))
for w, h in ((1920, 1080), (3840, 2160)):
    s = "%d/%d" % (w, h)
    print("%dx%d" % (w, h))
    out = []
    for runs, _ in data:
        copy, warm = ms(runs, "BM_CopyFrame/" + s), ms(runs, "BM_WarmFullRedraw/" + s)
        out.append("%.2fx (%.2f / %.2f ms)" % (warm / copy, warm, copy))
    row("warm full redraw / out-of-cache frame copy", out)
    row("  looks re-rasterised per warm redraw",
        ["%.0f" % runs["BM_WarmFullRedraw/" + s].get("looks_rasterised", float("nan"))
         for runs, _ in data])
    row("cold first frame (cache after it)",
        ["%.1f ms (%.0f MiB)" % (ms(runs, "BM_ColdFirstFrame/" + s),
                                 runs["BM_ColdFirstFrame/" + s]["cache_bytes"] / 2**20)
         for runs, _ in data])
    row("drag frame, renderer only",
        ["%.3f ms (%.0f px)" % (ms(runs, "BM_DragFrame/" + s), runs["BM_DragFrame/" + s]["damage_px"])
         for runs, _ in data])
    row("first frame after the play press",
        ["%.2f ms (%.0f looks new)" % (ms(runs, "BM_FirstFrameAfterPlay/" + s + "/iterations:3/manual_time"),
                                       runs["BM_FirstFrameAfterPlay/" + s + "/iterations:3/manual_time"]["looks_rasterised"])
         for runs, _ in data])
    size = "%dx%d" % (w, h)
    row("scripted 60-s game: p99 frame",
        ["%.2f ms (p50 %.2f, max %.0f)" % (g[size]["p99_ms"], g[size]["p50_ms"], g[size]["max_ms"])
         for _, g in data])
    row("  frames over 16.7 ms (of all drawn)",
        ["%.0f of %.0f" % (g[size]["over_16_7"], g[size]["frames"]) for _, g in data])
    row("  first frame after the play press",
        ["%.2f ms" % g[size]["after_play_ms"] for _, g in data])
print("idle")
row("frames drawn while nothing changes",
    ["%.0f" % runs["BM_IdleFrame/1920/1080"]["frames_drawn"] for runs, _ in data])
print("cold render against librsvg in process, same flat SVG")
for w, h in ((1600, 1200), (3840, 2880)):
    s = "%d/%d" % (w, h)
    out = []
    for runs, _ in data:
        ours, peer = ms(runs, "BM_ColdScreenOurs/" + s), ms(runs, "BM_ColdScreenLibrsvg/" + s)
        rmse = runs.get("BM_ColdScreenOurs/" + s, {}).get("rmse", float("nan"))
        out.append("%.2fx (%.1f / %.1f ms, RMSE %.2f)" % (ours / peer, ours, peer, rmse))
    row("%dx%d ours / librsvg" % (w, h), out)
PY

if command -v Xvfb >/dev/null; then
  python3 "$root/bench/platform/desktop_bench.py" "${builds[@]}"
  python3 "$root/bench/render/outside.py" "${builds[@]}"
else
  echo "note: no Xvfb; the desktop figures are left out (scripts/install-deps installs it)" >&2
fi
