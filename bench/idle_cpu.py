#!/usr/bin/env python3
"""CPU share of a runner whose game does nothing.

Builds a copy of the demo's project whose only room is empty (no layers, no instances, no
views, no physics), writes its data file with the build's mkdatafile, runs the build's runner
on it under a fresh Xvfb display, lets it settle, then samples each thread's CPU time (the
scheduler's nanosecond count in /proc/PID/task/*/schedstat) over the measured stretch and
prints the share of one core per thread (threads with the same name summed, e.g. a
renderer's worker pool) and in all, with each thread's context switches a second (how
often it wakes).

    bench/idle_cpu.py [--build build/rel] [--seconds 10] [--settle 2] [--runs 1] [--room-speed N]

Part of `make bench`, not of `make test`: it measures and prints whether the whole stays
under the goal (3 % of a core), and never fails a build.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")
# What a runner whose game does nothing may keep busy, in all its threads together.
GOAL_PERCENT = 3.0


def empty_room_project(work, speed):
    """A folder beside the demo's files whose project.json starts in an empty room."""
    demo = os.path.join(REPO, "demo")
    project_dir = os.path.join(work, "project")
    os.makedirs(project_dir)
    # The project's relative paths (shaders, art, function list) resolve beside its file.
    for name in os.listdir(demo):
        if name != "project.json":
            os.symlink(os.path.join(demo, name), os.path.join(project_dir, name))
    with open(os.path.join(demo, "project.json")) as f:
        project = json.load(f)
    room = project["rooms"][0]
    room["layers"] = []
    room["views_enabled"] = False
    room.pop("views", None)
    room.pop("physics", None)
    room.pop("creation_code", None)
    if speed:
        room["speed"] = speed
    project["rooms"] = [room]
    path = os.path.join(project_dir, "project.json")
    with open(path, "w") as f:
        json.dump(project, f)
    return path


def build_data_file(build, project, out_dir):
    subprocess.run([os.path.join(build, "mkdatafile"), "build", project, "-o", out_dir], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(out_dir, "data.win")


def thread_switches(pid, tid):
    """Voluntary and forced context switches of one thread so far (wake-ups, roughly)."""
    try:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            status = f.read()
    except OSError:
        return 0
    return sum(int(n) for n in re.findall(r"ctxt_switches:\s+(\d+)", status))


def thread_cpu_seconds(pid, tid, ticks):
    """CPU time of one thread: the scheduler's nanosecond count when the kernel keeps it,
    else the clock ticks of /proc/PID/task/TID/stat. Ticks are samples: a thread that wakes
    briefly between two ticks is never seen, so they under-count a mostly sleeping thread."""
    try:
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return ticks / TICKS


def thread_times(pid):
    """{tid: (name, cpu seconds, switches, clock ticks)} of the process's threads."""
    out = {}
    task = f"/proc/{pid}/task"
    for tid in os.listdir(task):
        try:
            with open(f"{task}/{tid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold spaces; the fields after it are fixed.
        m = re.match(r"\d+ \((.*)\) (.*)", stat, re.S)
        if m is None:
            continue
        rest = m.group(2).split()
        ticks = int(rest[11]) + int(rest[12])  # utime + stime
        out[tid] = (m.group(1), thread_cpu_seconds(pid, tid, ticks), thread_switches(pid, tid), ticks)
    return out


def group_name(name):
    # Worker pools number their threads; sum them under one name.
    return re.sub(r"[-:#]?\d+$", "", name) or name


def start_display():
    for attempt in range(20):
        display = f":{200 + (os.getpid() + attempt * 37) % 700}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        if xvfb.poll() is None:
            return xvfb, display
    sys.exit("idle_cpu: no Xvfb display could start")


def measure(build, data_file, seconds, settle, data_home):
    xvfb, display = start_display()
    # The runner's save area lies in a folder of the run's own, never the user's.
    env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data_home)
    env.pop("SDL_VIDEODRIVER", None)
    runner = subprocess.Popen([os.path.join(build, "runner"), "-game", data_file], cwd=build, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        if runner.poll() is not None:
            sys.exit(f"idle_cpu: the runner ended early (exit code {runner.returncode})")
        before = thread_times(runner.pid)
        t0 = time.monotonic()
        time.sleep(seconds)
        after = thread_times(runner.pid)
        wall = time.monotonic() - t0
    finally:
        runner.send_signal(signal.SIGTERM)
        try:
            runner.wait(timeout=5)
        except subprocess.TimeoutExpired:
            runner.kill()
            runner.wait()
        xvfb.terminate()
        xvfb.wait()
    shares = {}
    for tid, (name, cpu, switches, ticks) in after.items():
        _, cpu0, switches0, ticks0 = before.get(tid, (name, 0.0, 0, 0))
        key = group_name(name)
        share, rate, tick_share = shares.get(key, (0.0, 0.0, 0.0))
        shares[key] = (share + (cpu - cpu0) / wall * 100.0, rate + (switches - switches0) / wall,
                       tick_share + (ticks - ticks0) / TICKS / wall * 100.0)
    return shares


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(REPO, "build", "rel"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--room-speed", type=int, default=0,
                        help="frames a second of the room (default: the demo's); a rate that is no "
                             "whole fraction of the display's makes the frame wait itself")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="idle_cpu_")
    try:
        data_file = build_data_file(build, empty_room_project(work, args.room_speed), os.path.join(work, "out"))
        for run in range(args.runs):
            load = os.getloadavg()[0]
            shares = measure(build, data_file, args.seconds, args.settle, os.path.join(work, "data"))
            total = sum(share for share, _, _ in shares.values())
            switches = sum(rate for _, rate, _ in shares.values())
            tick_total = sum(tick_share for _, _, tick_share in shares.values())
            print(f"run {run + 1}: {args.seconds:.0f} s, load {load:.1f} -> {os.getloadavg()[0]:.1f}, "
                  f"{os.cpu_count()} cores")
            for name, (share, rate, tick_share) in sorted(shares.items(), key=lambda kv: -kv[1][0]):
                print(f"  {name:<28} {share:6.2f} % of a core {rate:9.0f} switches/s"
                      f"   (clock ticks: {tick_share:5.2f} %)")
            print(f"  {'all threads':<28} {total:6.2f} % of a core {switches:9.0f} switches/s"
                  f"   (clock ticks: {tick_total:5.2f} %)")
            print(f"  goal: under {GOAL_PERCENT:.0f} % of a core: {'met' if total < GOAL_PERCENT else 'NOT met'}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
