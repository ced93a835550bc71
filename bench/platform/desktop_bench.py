#!/usr/bin/env python3
"""Desktop benchmarks on a virtual X screen (Xvfb with a window manager; GL is Mesa's software
llvmpipe there) at 1920 x 1080 and 3840 x 2160, medians of several runs, printed as figures and
ratios measured in one run. Given several build folders, measures each in turn within the same
run (the first is the one under test, the others for comparison).

  start-up   exec to the first presented frame of the intro, against a minimal SDL program that
             opens the same window and presents one cleared frame
  drag       per pointer move of a dragged item: input to presented frame (draw, copy, present),
             and the whole process's CPU (all threads, from outside) per move: a run of 1000 moves
             less a run of none
  memory     peak resident memory of a scripted one-minute game (virtual time) at each size,
             against the minimal SDL program's
  export     the picture export (snapshot + JPEG at 100) against the JPEG encode alone

Usage: bench/platform/desktop_bench.py [BUILD_DIR ...]   (default: build)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5
SCREENS = ("1920x1080", "3840x2160")
MOVES = 1000


def fail(message):
    print("desktop_bench: " + message, file=sys.stderr)
    sys.exit(1)


class VirtualScreen:
    """Xvfb on a display number of its own, with matchbox-window-manager."""

    def __init__(self, size):
        self.size = size

    def __enter__(self):
        for tool in ("Xvfb", "matchbox-window-manager", "xprop"):
            if not shutil.which(tool):
                fail(tool + " is missing (scripts/install-deps installs it)")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, GSETTINGS_BACKEND="memory",
                        NO_AT_BRIDGE="1", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.devnull)
        self.wm = subprocess.Popen(["matchbox-window-manager", "-use_titlebar", "no"],
                                   env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                return self
            time.sleep(0.05)
        fail("the window manager did not start")

    def __exit__(self, *exc):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:  # now and then Xvfb does not end on a TERM
                p.kill()
                p.wait()


def run_measured(command, env):
    """Runs a program; returns (stdout, peak resident kB, CPU seconds of all its threads, status)."""
    with tempfile.TemporaryFile() as out:
        p = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        out.seek(0)
        return (out.read().decode(), usage.ru_maxrss, usage.ru_utime + usage.ru_stime,
                os.waitstatus_to_exitcode(status))


def time_to_present(command, env):
    start = time.monotonic_ns()
    out, _, _, status = run_measured(command, env)
    for line in out.splitlines():
        if line.startswith("presented "):
            return (int(line.split()[1]) - start) / 1e6
    fail("%s presented no frame (status %d)" % (command[0], status))


def drag(program, env, moves):
    out, _, cpu, status = run_measured([program, str(moves)], env)
    line = next((l for l in out.splitlines() if l.startswith("drag ")), None)
    if status != 0 or line is None:
        fail("%s ended with status %d" % (program, status))
    words = line.split()
    return float(words[5]), float(words[8]), cpu, int(words[1])


def med(values):
    return statistics.median(values)


def main():
    builds = sys.argv[1:] or ["build"]
    names = ("bench_minimal_window", "bench_desktop_startup", "bench_desktop_drag",
             "bench_desktop_session", "bench_picture_export")
    programs = []
    for build in builds:
        p = {name: os.path.join(build, "bin", name) for name in names}
        for path in p.values():
            if not os.access(path, os.X_OK):
                fail("%s is not built (cmake --build --preset default)" % path)
        programs.append(p)

    for size in SCREENS:
        with VirtualScreen(size) as screen:
            env = screen.env
            print("screen %s (Xvfb, software GL)" % size)
            # Start-up: the programs take turns so that none gets a warmer machine.
            for p in programs:
                time_to_present([p["bench_desktop_startup"]], env)  # warm the file cache
            minimal, game = [], [[] for _ in programs]
            for _ in range(RUNS):
                minimal.append(time_to_present([programs[0]["bench_minimal_window"]], env))
                for i, p in enumerate(programs):
                    game[i].append(time_to_present([p["bench_desktop_startup"]], env))
            m = med(minimal)
            for build, g in zip(builds, game):
                print("  start-up  %-28s first intro frame %6.0f ms, minimal SDL window %4.0f ms: %.2fx"
                      % (build, med(g), m, med(g) / m))

            per_move, p99, cpu_moves, cpu_none = ([[] for _ in programs] for _ in range(4))
            for _ in range(RUNS):
                for i, p in enumerate(programs):
                    a, b, cpu, _ = drag(p["bench_desktop_drag"], env, MOVES)
                    per_move[i].append(a)
                    p99[i].append(b)
                    cpu_moves[i].append(cpu)
                    cpu_none[i].append(drag(p["bench_desktop_drag"], env, 0)[2])
            for i, build in enumerate(builds):
                cpu = (med(cpu_moves[i]) - med(cpu_none[i])) / MOVES * 1e3
                print("  drag      %-28s input to presented frame %.3f ms (p99 %.3f), "
                      "process CPU per move %.3f ms" % (build, med(per_move[i]), med(p99[i]), cpu))

            _, minimal_kb, _, _ = run_measured([programs[0]["bench_minimal_window"], "1000"], env)
            for p, build in zip(programs, builds):
                peaks = []
                for _ in range(3):
                    out, kb, _, status = run_measured([p["bench_desktop_session"], "60"], env)
                    if status != 0:
                        fail("the session ended with status %d" % status)
                    peaks.append(kb)
                print("  memory    %-28s one-minute game peak %.1f MiB, minimal SDL window %.1f MiB"
                      % (build, med(peaks) / 1024, minimal_kb / 1024))

    # Export: no window needed.
    for p, build in zip(programs, builds):
        result = subprocess.run([p["bench_picture_export"], "--benchmark_format=json",
                                 "--benchmark_min_time=1"], capture_output=True, text=True)
        if result.returncode != 0:
            fail("bench_picture_export failed: " + result.stderr[-500:])
        times = {b["name"]: b["real_time"] for b in json.loads(result.stdout)["benchmarks"]}
        encode, export = times["BM_JpegEncodeOnly"], times["BM_PictureExport"]
        print("export    %-28s the picture button (snapshot + JPEG) %.2f ms, JPEG alone %.2f ms: %.2fx"
              % (build, export, encode, export / encode))


if __name__ == "__main__":
    main()
