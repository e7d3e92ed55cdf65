#!/usr/bin/env python3
"""Start-up time of the game on its full world against the two-room world it grew from.

Builds a release game_probe (the game runner driven by a probe script) and the game's data
files, then times, offscreen, from process start to the end of room 1's first frame: the
probe dumps the room and its clock (microseconds since the process started) after every
frame, and the first frame whose room is 1 gives the figure. The reference is today's game
with only its first two rooms (the start-up room and room 1): the same code, tables and
assets, built by the same mkdatafile, so the ratio is what the world's rooms cost at start-up.
(A reference frozen at an older project cannot run today's game code: the controllers the
start-up creates need the objects, scripts and sprites the game has now.) Runs alternate
between the two worlds.

    bench/world_start.py [--build build/bench-world] [--runs 9]

Part of `make bench`, not of `make test`: it prints the medians, their ratio and whether the
goal (the full world within 1.5 times the two-room world) is met, and never fails a build.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

from probe_dumps import dump_every_frame

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOAL_RATIO = 1.5
FRAMES = 40


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DRUNNER_BUILD_TESTS=ON", "-DRUNNER_BUILD_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "game_probe", "game_data"], check=True,
                   stdout=subprocess.DEVNULL)


def two_room_world(build_dir, work):
    """Today's game project with its first two rooms, beside links to the rest of game/."""
    game = os.path.join(REPO, "game")
    project_dir = os.path.join(work, "two_rooms")
    os.makedirs(project_dir)
    for name in os.listdir(game):
        if name not in ("project.json", "world"):
            os.symlink(os.path.join(game, name), os.path.join(project_dir, name))
    world = os.path.join(project_dir, "world")
    os.makedirs(world)
    for name in os.listdir(os.path.join(game, "world")):
        if name != "rooms.json":
            os.symlink(os.path.join(game, "world", name), os.path.join(world, name))
    with open(os.path.join(game, "world", "rooms.json")) as f:
        rooms = json.load(f)
    with open(os.path.join(world, "rooms.json"), "w") as f:
        json.dump(rooms[:2], f)
    project = os.path.join(project_dir, "project.json")
    os.symlink(os.path.join(game, "project.json"), project)
    # The game's own folder holds its streams (which mkdatafile checks), wrapper library and
    # content file; the reference is built and runs beside the same files.
    out = os.path.join(work, "two_rooms_out")
    os.makedirs(out)
    full = os.path.abspath(os.path.join(build_dir, "generated", "game"))
    for name in os.listdir(full):
        if name != "game.win":
            os.symlink(os.path.join(full, name), os.path.join(out, name))
    subprocess.run([os.path.join(build_dir, "mkdatafile"), "build", project, "-o", out, "--name", "game.win",
                    "--assets", os.path.join(full, "art")], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(out, "game.win")


def first_frame_of_room_1(build_dir, data_file, script, work):
    """Microseconds from process start to the end of room 1's first frame."""
    run_dir = tempfile.mkdtemp(dir=work)
    records = os.path.join(run_dir, "records.jsonl")
    env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER="", SDL_AUDIODRIVER="dummy",
               XDG_DATA_HOME=os.path.join(run_dir, "data"))
    result = subprocess.run([os.path.join(build_dir, "game_probe"), "--script", script, "--out", records,
                             "-game", data_file], cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"world_start: the probe ended with {result.returncode}:\n{result.stderr[-2000:]}")
    frames = {}
    with open(records) as f:
        for line in f:
            record = json.loads(line)
            frames.setdefault(record["frame"], {})[record["dump"]] = record["value"]
    for frame in sorted(frames):
        if frames[frame].get("room") == 1:
            return frames[frame]["clock"]
    sys.exit(f"world_start: room 1 was not reached within {FRAMES} frames")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "bench-world"))
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)  # the probe runs in a folder of its own
    build(args.build)
    full = os.path.join(args.build, "generated", "game", "game.win")
    with tempfile.TemporaryDirectory() as work:
        reference = two_room_world(args.build, work)
        script = dump_every_frame(work, "start.probe", FRAMES, "room clock")
        times = {"full world": [], "two-room world": []}
        for _ in range(args.runs):
            times["full world"].append(first_frame_of_room_1(args.build, full, script, work))
            times["two-room world"].append(first_frame_of_room_1(args.build, reference, script, work))
    medians = {name: statistics.median(values) / 1000.0 for name, values in times.items()}
    for name, values in times.items():
        print(f"{name:15s} median {medians[name]:8.1f} ms  (fastest {min(values) / 1000.0:.1f}, "
              f"slowest {max(values) / 1000.0:.1f}; {len(values)} runs)")
    ratio = medians["full world"] / medians["two-room world"]
    verdict = "met" if ratio <= GOAL_RATIO else "NOT met"
    print(f"process start to room 1's first frame: full / two-room = {ratio:.2f} (goal <= {GOAL_RATIO}): {verdict}")


if __name__ == "__main__":
    main()
