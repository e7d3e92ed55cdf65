#!/usr/bin/env python3
"""Start-up of the runner on the demo against the floor of an SDL window with a GL context.

Times, on the same machine and display and in alternating runs, from process start to the
first frame: for the runner (the demo's data.win beside it) until it logs "Entering main
loop." (its first frame follows at once), for the floor program (bench_startup_floor: SDL
and GL alone, one clear and one swap) until it prints "first frame". At that moment each
process's peak resident memory (VmHWM) is read, then the process is stopped. Run it on a
display, for example:

    xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup.py --build build/bench
    taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup.py --build build/bench

Part of `make bench`, not of `make test`: it prints the medians, their ratios and whether the
goals (both within 1.5 times the floor) are met, and never fails a build.
"""
import argparse
import os
import selectors
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_RATIO = 1.5
TIMEOUT_S = 30


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_to_marker(argv, marker, cwd, env):
    """Seconds from start until marker appears on the output, and the peak RSS then (KiB)."""
    start = time.monotonic()
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    sel = selectors.DefaultSelector()
    sel.register(p.stdout, selectors.EVENT_READ)
    seen = b""
    try:
        while time.monotonic() - start < TIMEOUT_S:
            if not sel.select(timeout=0.5):
                if p.poll() is not None:
                    break
                continue
            chunk = os.read(p.stdout.fileno(), 65536)
            if not chunk:
                break
            seen += chunk
            if marker.encode() in seen:
                elapsed = time.monotonic() - start
                return elapsed, peak_rss_kib(p.pid)
        sys.exit(f"startup: {argv[0]} did not print {marker!r}:\n{seen.decode(errors='replace')[-2000:]}")
    finally:
        p.kill()
        p.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runner = os.path.join(build, "runner")
    floor = os.path.join(build, "bench_startup_floor")
    for path in (runner, floor, os.path.join(build, "data.win")):
        if not os.path.exists(path):
            sys.exit(f"startup: {path} is missing (build the runner and bench_startup_floor)")
    if not os.environ.get("DISPLAY"):
        sys.exit("startup: no DISPLAY (run it under xvfb-run)")
    results = {"runner": ([], []), "floor": ([], [])}
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=os.path.join(work, "data"))
        for i in range(args.runs):
            order = ["runner", "floor"] if i % 2 == 0 else ["floor", "runner"]
            for name in order:
                if name == "runner":
                    t, rss = run_to_marker([runner], "Entering main loop.", build, env)
                else:
                    t, rss = run_to_marker([floor, "640", "480"], "first frame", work, env)
                results[name][0].append(t * 1000.0)
                results[name][1].append(rss / 1024.0)
    medians = {}
    for name, (times, rss) in results.items():
        medians[name] = (statistics.median(times), statistics.median(rss))
        print(f"{name:7s} to the first frame: median {medians[name][0]:7.1f} ms (fastest {min(times):.1f}, "
              f"slowest {max(times):.1f}); peak RSS median {medians[name][1]:6.1f} MiB; {len(times)} runs")
    time_ratio = medians["runner"][0] / medians["floor"][0]
    rss_ratio = medians["runner"][1] / medians["floor"][1]
    for what, ratio in (("time", time_ratio), ("peak RSS", rss_ratio)):
        verdict = "met" if ratio <= GOAL_RATIO else "NOT met"
        print(f"start-up {what}: runner / floor = {ratio:.2f} (goal <= {GOAL_RATIO}): {verdict}")


if __name__ == "__main__":
    main()
