#!/usr/bin/env python3
"""Desktop benchmarks, measured in one run on a virtual X screen (960 x 544, with a window manager)
and printed as ratios:

  start-up   exec to the first presented frame of the intro, against a minimal SDL program that
             opens the same window and presents one cleared frame (median of several runs)
  export     the picture export (snapshot + JPEG at 100) against the JPEG encode alone
  memory     peak resident memory of a scripted five-minute session (virtual time) against the
             minimal SDL program's

Usage: bench/platform/desktop_bench.py [BUILD_DIR]   (default: build)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 7
SCREEN = "960x544"


def fail(message):
    print("desktop_bench: " + message, file=sys.stderr)
    sys.exit(1)


class VirtualScreen:
    """Xvfb on a display number of its own, with matchbox-window-manager."""

    def __enter__(self):
        for tool in ("Xvfb", "matchbox-window-manager", "xprop"):
            if not shutil.which(tool):
                fail(tool + " is missing (scripts/install-deps installs it)")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN + "x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stderr=subprocess.DEVNULL)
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
            p.wait()


def run_measured(command, env):
    """Runs a program; returns (stdout, peak resident memory in kB, exit status)."""
    with tempfile.TemporaryFile() as out:
        p = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        return out.read().decode(), usage.ru_maxrss, p.returncode


def time_to_present(command, env):
    start = time.monotonic_ns()
    out, _, status = run_measured(command, env)
    for line in out.splitlines():
        if line.startswith("presented "):
            return (int(line.split()[1]) - start) / 1e6
    fail("%s presented no frame (status %d)" % (command[0], status))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    bin_dir = os.path.join(build, "bin")
    programs = {name: os.path.join(bin_dir, name) for name in (
        "bench_minimal_window", "bench_desktop_startup", "bench_desktop_session",
        "bench_picture_export")}
    for name, path in programs.items():
        if not os.access(path, os.X_OK):
            fail("%s is not built (cmake --build --preset default)" % path)

    with VirtualScreen() as screen:
        env = screen.env
        # Start-up: alternate the two programs so that neither gets a warmer machine.
        minimal, game = [], []
        time_to_present([programs["bench_desktop_startup"]], env)  # warm the file cache
        for _ in range(RUNS):
            minimal.append(time_to_present([programs["bench_minimal_window"]], env))
            game.append(time_to_present([programs["bench_desktop_startup"]], env))
        m, g = statistics.median(minimal), statistics.median(game)
        print("start-up: first intro frame %.0f ms, minimal SDL window %.0f ms: %.2fx (target <= 1.5x)"
              % (g, m, g / m))

        # Memory: the session reports its own peak too; wait4 measures both programs alike.
        out, session_kb, status = run_measured([programs["bench_desktop_session"]], env)
        if status != 0:
            fail("the session ended with status %d" % status)
        summary = next((l for l in out.splitlines() if l.startswith("session ")), "")
        _, minimal_kb, _ = run_measured([programs["bench_minimal_window"], "1000"], env)
        print("memory: five-minute session peak %.1f MB, minimal SDL window %.1f MB: %.2fx"
              % (session_kb / 1024, minimal_kb / 1024, session_kb / minimal_kb))
        print("        (" + summary + ")")

    # Export: no window needed.
    result = subprocess.run([programs["bench_picture_export"], "--benchmark_format=json",
                             "--benchmark_min_time=1"], capture_output=True, text=True)
    if result.returncode != 0:
        fail("bench_picture_export failed: " + result.stderr[-500:])
    times = {b["name"]: b["real_time"] for b in json.loads(result.stdout)["benchmarks"]}
    encode, export = times["BM_JpegEncodeOnly"], times["BM_PictureExport"]
    print("export: the picture button (snapshot + JPEG) %.2f ms, JPEG alone %.2f ms: %.2fx (target <= 2x)"
          % (export, encode, export / encode))


if __name__ == "__main__":
    main()
