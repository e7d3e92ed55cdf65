#!/usr/bin/env python3
"""Start-up of the runner on the demo against the floor of an SDL window with a GL context.

Times, on the same machine and display and in alternating runs, from process start to the
first frame handed to the window: for the runner (the demo's data.win beside it) and for the
floor program (bench_startup_floor: SDL and GL alone, one clear and one swap). Beside them runs
the drawing floor (startup_draw_floor: the same, plus one program like the runner's sprite
program and one textured quad before the swap), which shows what any first frame that draws
costs on this driver; the goals stay measured against the plain floor. All run with
libstartup_first_swap_probe.so preloaded, which prints "first frame presented" when the first
SDL_GL_SwapWindow returns and stops the process there; its peak resident memory (VmHWM) is
read at that moment, then the process is ended. The runner's figures when it logs "Entering
main loop." (before its first frame is drawn) are printed beside them: the first frame draws
through shader variants, surfaces and textures that the main-loop mark never counted. Run it
on a display, for example (--hash adds one untimed run that prints the hash of the runner's
first frame, to show that two builds present the same picture):

    xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup.py --build build/bench
    taskset -c 6,7 xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup.py --build build/bench

Part of `make bench`, not of `make test`: it prints the medians, their ratios and whether the
goals (both within 1.5 times the floor, at the first frame) are met, and never fails a build.

It also prints how many entries the GL driver's shader cache gained during the timed runs. The
software driver compiles code for each draw state it meets and keeps it in that cache under a
key that includes the number of cores the process may use, so the first runs under a new
`taskset` (or after a shader changed) compile what later runs read back; and a run stopped at
its first frame leaves the last of what it compiled unwritten, so such a cache fills over many
runs. Timed runs that added entries timed that compiling: the runner's first frame draws with
a few dozen pieces of driver code, the drawing floor with three and the floor with none. The
runner also keeps the programs it links (their binaries) in a cache of its own, under
$XDG_CACHE_HOME or ~/.cache, so that a later run reads them back instead of compiling its
shaders: the first run after a shader changed fills it, like the driver's.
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
PRESENTED = "first frame presented"


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def driver_cache_folder(env):
    """The folder the GL driver keeps its compiled shaders in for a process with env: its
    cache's own folder under the one MESA_SHADER_CACHE_DIR names, else under the user's cache."""
    base = env.get("MESA_SHADER_CACHE_DIR") or env.get("XDG_CACHE_HOME") or \
        os.path.join(env.get("HOME", "/"), ".cache")
    return os.path.join(base, "mesa_shader_cache")


def driver_cache_entries(folder):
    """The entries in the driver's cache folder: the files of its subfolders (the top one holds
    only the cache's index); 0 when there is no such folder."""
    count = 0
    for root, _, files in os.walk(folder):
        if root != folder:
            count += len(files)
    return count


def run_to_markers(argv, markers, cwd, env, output=None):
    """For each marker in order: seconds from start until it appears on the output, and the
    peak RSS then (KiB). The last marker is the probe's, printed by a stopped process. The
    output read is appended to the list output when one is given."""
    start = time.monotonic()
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    sel = selectors.DefaultSelector()
    sel.register(p.stdout, selectors.EVENT_READ)
    seen = b""
    found = []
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
            while len(found) < len(markers) and markers[len(found)].encode() in seen:
                found.append((time.monotonic() - start, peak_rss_kib(p.pid)))
            if len(found) == len(markers):
                if output is not None:
                    output.append(seen.decode(errors="replace"))
                return found
        sys.exit(f"startup: {argv[0]} did not print {markers[len(found)]!r}:\n"
                 f"{seen.decode(errors='replace')[-2000:]}")
    finally:
        p.kill()
        p.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--hash", action="store_true",
                        help="also print the hash of the runner's first frame, from one untimed run")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runner = os.path.join(build, "runner")
    floor = os.path.join(build, "bench_startup_floor")
    draw_floor = os.path.join(build, "startup_draw_floor")
    probe = os.path.join(build, "libstartup_first_swap_probe.so")
    for path in (runner, floor, draw_floor, probe, os.path.join(build, "data.win")):
        if not os.path.exists(path):
            sys.exit(f"startup: {path} is missing (build runner, bench_startup_floor, "
                     "startup_draw_floor and startup_first_swap_probe)")
    if not os.environ.get("DISPLAY"):
        sys.exit("startup: no DISPLAY (run it under xvfb-run)")
    names = ("runner", "floor", "drawing floor", "runner at the main-loop mark")
    results = {name: ([], []) for name in names}
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=os.path.join(work, "data"),
                   LD_PRELOAD=probe)
        programs = ["runner", "floor", "drawing floor"]
        cache = driver_cache_folder(env)
        cache_before = driver_cache_entries(cache)
        for i in range(args.runs):
            # Each program takes each place in the order in turn, so load drifts hit all alike.
            order = programs[i % 3:] + programs[:i % 3]
            for name in order:
                if name == "runner":
                    marks = run_to_markers([runner], ["Entering main loop.", PRESENTED], build, env)
                    kept = {"runner at the main-loop mark": marks[0], "runner": marks[1]}
                else:
                    path = floor if name == "floor" else draw_floor
                    marks = run_to_markers([path, "640", "480"], [PRESENTED], work, env)
                    kept = {name: marks[0]}
                for key, (t, rss) in kept.items():
                    results[key][0].append(t * 1000.0)
                    results[key][1].append(rss / 1024.0)
        cache_added = driver_cache_entries(cache) - cache_before
        if args.hash:
            text = []
            run_to_markers([runner], [PRESENTED], build, dict(env, STARTUP_FRAME_HASH="1"), text)
            hashes = [line for line in text[0].splitlines() if line.startswith("first frame hash")]
            print(f"runner: {hashes[0] if hashes else 'no first frame hash printed'}")
    medians = {}
    for name in names:
        times, rss = results[name]
        medians[name] = (statistics.median(times), statistics.median(rss))
        print(f"{name}: median {medians[name][0]:7.1f} ms (fastest {min(times):.1f}, slowest "
              f"{max(times):.1f}); peak RSS median {medians[name][1]:6.1f} MiB; {len(times)} runs")
    for who in ("runner", "runner at the main-loop mark", "drawing floor"):
        for what, index in (("time", 0), ("peak RSS", 1)):
            ratio = medians[who][index] / medians["floor"][index]
            if who == "runner":
                verdict = "met" if ratio <= GOAL_RATIO else "NOT met"
                print(f"start-up {what} to the first frame: runner / floor = {ratio:.2f} "
                      f"(goal <= {GOAL_RATIO}): {verdict}")
            elif who == "drawing floor":
                print(f"  {what} of the drawing floor: drawing floor / floor = {ratio:.2f}; "
                      f"runner / drawing floor = {medians['runner'][index] / medians[who][index]:.2f}")
            else:
                print(f"  {what} at the main-loop mark: runner / floor = {ratio:.2f}")
    if not os.path.isdir(cache):
        print(f"driver shader cache: none at {cache}")
    elif cache_added > 0:
        print(f"driver shader cache ({cache}): {cache_added} entries added during the timed runs: "
              "they compiled driver code a warm cache would have given back (a first start on this "
              "number of cores, or after a shader changed)")
    else:
        print(f"driver shader cache ({cache}): no entries added during the timed runs")


if __name__ == "__main__":
    main()
