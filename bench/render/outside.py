#!/usr/bin/env python3
"""The desktop program measured from outside, as a player's machine sees it: the real `dressup`
under Xvfb with a window manager, input through XTest, the screen read back from the X server,
CPU of all the program's threads from /proc. Each figure at 1920x1080 and 3840x2160, on all the
machine's CPUs and pinned to two (taskset -c 0,1), medians of RUNS runs, every build given
measured in turn within the same run (the first is the one under test).
Environment: RUNS, SCREENS (1920x1080,3840x2160), PARTS (desktop,scripted,cold; startup is the
desktop part's start-up alone, without its drags), PIN_CPUS (the pair to pin to: another pair
keeps two benches on one machine apart), PINNED_ONLY=1.

  start-up     exec to the first intro frame on the screen, against a window that presents one
               frame through its surface and nothing else (bench_surface_window)
  drag         a held item moved one pixel at a time (200 moves, one every 8 ms): XTest move to
               the first change on the screen, and CPU of the whole process per move less its
               idle CPU over as long
  scripted     the scripted 60-s game drawn after every change (game_frames_bench): p99 frame, and
               from outside its page faults and peak memory
  cold render  ours against librsvg on the same flat SVG, on one thread each and on all, the same
               work (a render into a prepared surface; parsing timed apart); and the whole process
               rendering a PNG (render) against rsvg-convert: CPU, wall and peak memory

Usage: bench/render/outside.py [BUILD_DIR ...]   (default: build)
"""
import json
import os
import resource
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform"))
from desktop_bench import VirtualScreen, fail  # noqa: E402

RUNS = int(os.environ.get("RUNS", "5"))
SCREENS = tuple(os.environ.get("SCREENS", "1920x1080,3840x2160").split(","))
# The two CPUs a pinned run may use; another pair keeps two benches on one machine apart.
PAIR = os.environ.get("PIN_CPUS", "0,1")
PINS = (("all CPUs", []), ("2 CPUs", ["taskset", "-c", PAIR]))
if os.environ.get("PINNED_ONLY"):
    PINS = PINS[1:]
STEPS = 200
PACE_MS = 8
BANNER = 64


def med(values):
    return statistics.median(values) if values else float("nan")


def png_pixels(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    pos, chunks = 8, []
    width = height = channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xff
            elif f == 2:
                line[i] = (line[i] + b) & 0xff
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xff
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xff
        rows.append(line)
        previous = line
    return width, height, channels, rows


class Game:
    """Where things are on the screen, from the headless `play` tool of the build."""

    def __init__(self, build, size):
        self.build, self.size = build, size
        self.width, self.height = map(int, size.split("x"))

    def play(self, commands):
        out = subprocess.run([os.path.join(self.build, "bin", "play"), "--screen", self.size],
                             input="\n".join(commands) + "\n", capture_output=True, text=True)
        return out.stdout

    def screen_point(self, path, after=()):
        for line in self.play(list(after) + ["get " + path]).splitlines():
            if line.startswith(path + " ") and "box=" in line:
                x0, y0, x1, y1 = map(float, line.split("box=")[1].split()[0].split(","))
                sx, sy = self.width / 800, (self.height - BANNER) / 600
                return int((x0 + x1) / 2 * sx), int(BANNER + (y0 + y1) / 2 * sy)
        fail("play found no " + path)

    def colour_at(self, point, after=()):
        """The colour at a screen point once `after` has been played."""
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "shot.png")
            self.play(list(after) + ["shot " + shot])
            _, _, channels, rows = png_pixels(shot)
        x, y = point
        return "%d,%d,%d" % tuple(rows[y][x * channels:x * channels + 3])

    def intro_mark(self):
        """A pixel of the intro's first frame that is neither white nor black, and its colour."""
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "intro.png")
            self.play(["shot " + shot])
            width, height, channels, rows = png_pixels(shot)
        for fy in (0.5, 0.4, 0.6, 0.3, 0.7):
            for fx in (0.5, 0.4, 0.6, 0.3, 0.7):
                x, y = int(width * fx), int(height * fy)
                r, g, b = rows[y][x * channels:x * channels + 3]
                if 40 < (r + g + b) / 3 < 215 and all(
                        rows[y + dy][(x + dx) * channels:(x + dx) * channels + 3] == bytes([r, g, b])
                        for dx in (-2, 2) for dy in (-2, 2)):
                    return x, y, "%d,%d,%d" % (r, g, b)
        fail("no flat coloured pixel on the intro")


def probe(build, *args, env, check=True):
    out = subprocess.run([os.path.join(build, "bin", "bench_x_probe")] + [str(a) for a in args],
                         env=env, capture_output=True, text=True, timeout=120)
    if out.returncode != 0 and check:
        fail("x_probe %s: %s" % (args[0], out.stderr.strip()))
    return out.stdout if out.returncode == 0 else None


def startup_ms(build, mark, command, env):
    x, y, colour = mark
    out = probe(build, "startup", x, y, colour, "--", *command, env=env)
    return float(out.split()[1])


def drag(build, game_build, pin, size, env):
    """One drag in a fresh game; now and then a press is lost on a loaded machine: tried again."""
    for _ in range(3):
        result = drag_once(build, game_build, pin, size, env)
        if result:
            return result
    fail("no drag showed on the screen in three tries")


def drag_once(build, game_build, pin, size, env):
    game = Game(game_build, size)
    mark = game.intro_mark()
    play_at = game.screen_point("play_button/play_bt")
    dressing = ["click play_button/play_bt", "advance 600"]
    item_at = game.screen_point("main_menu/hair01", dressing)
    item_colour = game.colour_at(item_at, dressing)
    p = subprocess.Popen(pin + [os.path.join(game_build, "bin", "dressup")], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        probe(build, "wait", *mark, env=env)
        # A press before the game takes presses is lost: pressed again until the screen changes.
        for attempt in range(5):
            probe(build, "click", *play_at, env=env)
            if probe(build, "wait", item_at[0], item_at[1], item_colour, 3000, env=env,
                     check=attempt == 4) is not None:
                break
        time.sleep(1.0)  # the screen's change is over, and warming with it
        out = probe(build, "drag", p.pid, item_at[0], item_at[1], STEPS, PACE_MS, env=env,
                    check=False)
        if not out:
            return None
        words = out.split()
        return {words[i]: float(words[i + 1]) for i in range(1, len(words) - 1, 2)}
    finally:
        p.terminate()
        p.wait()


# A child forked from this process starts with its pages, and keeps their count as its peak until
# it passes it: the peak of a program smaller than this script would read as this script's. GNU
# time forks the program from a process of its own, a small one, and reports it.
TIME = "/usr/bin/time"


def measured(command, env=None):
    """Wall seconds, CPU seconds of all its threads, peak resident MiB, minor page faults."""
    if not os.access(TIME, os.X_OK):
        fail("%s is missing (Debian's package time): the peak memory needs it" % TIME)
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.monotonic()
        p = subprocess.Popen([TIME, "-q", "-o", report.name, "-f", "%M"] + command, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = p.stdout.read()
        # The usage of time and of the program it waited for: CPU and faults to the microsecond.
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
        if os.waitstatus_to_exitcode(status) != 0:
            fail("%s ended with status %d" % (command[0], os.waitstatus_to_exitcode(status)))
        kib = int(report.read().split()[-1])
    return wall, usage.ru_utime + usage.ru_stime, kib / 1024, usage.ru_minflt, out.decode()


def in_turn(builds, run):
    """The builds with their indices, each run starting from another: the one measured first in
    a run pays for what the others then find warm (the file cache, the X server's state)."""
    start = run % len(builds)
    return [(i, builds[i]) for i in list(range(start, len(builds))) + list(range(start))]


def row(label, values):
    print("  %-40s %s" % (label, "   ".join("%-34s" % v for v in values)))


def desktop(builds, drags_too=True):
    tool = builds[0]
    for size in SCREENS:
        for pin_name, pin in PINS:
            with VirtualScreen(size) as screen:
                env = screen.env
                print("%s, %s (Xvfb with a window manager)" % (size, pin_name))
                mark = Game(builds[0], size).intro_mark()
                width, height = map(int, size.split("x"))
                floor_mark = (width // 2, height // 2, "255,255,255")
                floor_cmd = pin + [os.path.join(tool, "bin", "bench_surface_window")]
                # Warm the file cache, then take turns so that no program gets a warmer machine.
                for b in builds:
                    startup_ms(tool, mark, pin + [os.path.join(b, "bin", "dressup")], env)
                floor, games = [], [[] for _ in builds]
                for run in range(RUNS):
                    floor.append(startup_ms(tool, floor_mark, floor_cmd, env))
                    for i, b in in_turn(builds, run):
                        games[i].append(
                            startup_ms(tool, mark, pin + [os.path.join(b, "bin", "dressup")], env))
                row("start-up to the first frame",
                    ["%.2fx (%.0f / %.0f ms)" % (med(g) / med(floor), med(g), med(floor))
                     for g in games])
                if not drags_too:
                    continue
                drags = [[] for _ in builds]
                for run in range(RUNS):
                    for i, b in in_turn(builds, run):
                        drags[i].append(drag(tool, b, pin, size, env))
                row("drag: CPU of the process per move",
                    ["%.3f ms" % med([d["cpu_per_step_ms"] for d in ds]) for ds in drags])
                row("drag: XTest move to the screen",
                    ["%.3f ms (p99 %.2f)" % (med([d["median_ms"] for d in ds]),
                                             med([d["p99_ms"] for d in ds])) for ds in drags])


def scripted(builds):
    print("scripted 60-s game, every change drawn (game_frames_bench), from outside")
    for size in SCREENS:
        for pin_name, pin in PINS:
            results = [[] for _ in builds]
            for run in range(RUNS):
                for i, b in in_turn(builds, run):
                    wall, cpu, mib, faults, out = measured(
                        pin + [os.path.join(b, "bin", "game_frames_bench"), "1", size])
                    results[i].append((json.loads(out.splitlines()[-1]), mib, faults))
            row("%s %s p99 frame" % (size, pin_name),
                ["%.2f ms (p50 %.2f)" % (med([r[0]["p99_ms"] for r in rs]),
                                         med([r[0]["p50_ms"] for r in rs])) for rs in results])
            row("  page faults, peak memory",
                ["%.0f, %.0f MiB" % (med([r[2] for r in rs]), med([r[1] for r in rs]))
                 for rs in results])


def cold_render(builds):
    print("cold render against librsvg, same flat SVG, same work (parsing apart)")
    for pin_name, pin in PINS:
        results = []
        for b in builds:
            out = subprocess.run(
                pin + [os.path.join(b, "bin", "render_bench"), "--benchmark_filter=Cold.*Threads",
                       "--benchmark_format=json", "--benchmark_repetitions=%d" % RUNS,
                       "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"],
                capture_output=True, text=True)
            runs = {}
            if out.returncode == 0 and out.stdout.strip():
                for r in json.loads(out.stdout)["benchmarks"]:
                    if r.get("aggregate_name") == "median":
                        runs[r["run_name"]] = r["real_time"] * {"ns": 1e-6, "us": 1e-3,
                                                                "ms": 1.0}[r["time_unit"]]
            results.append(runs)
        for w, h in ((1600, 1200), (3840, 2880)):
            for threads in ("1", "0"):
                cells = []
                for runs in results:
                    ours = runs.get("BM_ColdOursThreads/%d/%d/%s" % (w, h, threads))
                    peer = runs.get("BM_ColdLibrsvgThreads/%d/%d/%s" % (w, h, threads))
                    cells.append("%.2fx (%.1f / %.1f ms)" % (ours / peer, ours, peer)
                                 if ours and peer else "n/a (older build)")
                row("%dx%d %s, %s" % (w, h, pin_name,
                                      "1 thread" if threads == "1" else "all threads"), cells)
    print("whole process, 3840x2880 PNG: ours (render) against rsvg-convert")
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "dressing.txt")
        with open(script, "w") as f:
            f.write("click play_button/play_bt\n")
        for pin_name, pin in PINS:
            cells = []
            for b in builds:
                svg = os.path.join(folder, "screen.svg")
                render = os.path.join(b, "bin", "render")
                screen = ["--size", "3840x2880", "--script", script]
                if subprocess.run([render, "--svg", svg] + screen,
                                  capture_output=True).returncode != 0:
                    cells.append("n/a")
                    continue
                ours, peer = [], []
                for _ in range(RUNS):
                    ours.append(measured(pin + [render, "--out", os.path.join(folder, "o.png")] +
                                         screen))
                    peer.append(measured(pin + ["rsvg-convert", "-w", "3840", "-h", "2880", "-o",
                                                os.path.join(folder, "r.png"), svg]))
                cells.append("CPU %.2fx wall %.2fx peak %.2fx (%.0f MiB)" % (
                    med([o[1] for o in ours]) / med([p[1] for p in peer]),
                    med([o[0] for o in ours]) / med([p[0] for p in peer]),
                    med([o[2] for o in ours]) / med([p[2] for p in peer]),
                    med([o[2] for o in ours])))
            row(pin_name, cells)


def main():
    builds = [os.path.abspath(b) for b in (sys.argv[1:] or ["build"])]
    for b in builds:
        for name in ("dressup", "play", "game_frames_bench", "render_bench"):
            if not os.access(os.path.join(b, "bin", name), os.X_OK):
                fail("%s/bin/%s is not built" % (b, name))
    for name in ("bench_x_probe", "bench_surface_window"):
        if not os.access(os.path.join(builds[0], "bin", name), os.X_OK):
            fail("%s/bin/%s is not built (it needs libx11-dev)" % (builds[0], name))
    print("%-42s %s" % ("figure", "   ".join("%-34s" % b for b in builds)))
    parts = os.environ.get("PARTS", "desktop,scripted,cold").split(",")
    if "desktop" in parts:
        desktop(builds)
    elif "startup" in parts:
        desktop(builds, drags_too=False)
    if "scripted" in parts:
        scripted(builds)
    if "cold" in parts:
        cold_render(builds)


if __name__ == "__main__":
    main()
