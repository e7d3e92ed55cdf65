#!/usr/bin/env python3
"""The room-start tile work as the game times it: each run of the game enters the world's
largest room (r_Rodezere_HQ_00, room 5) afresh, so it is painted and cached, then room 4, then
room 5 again, which is loaded from its cache. The figures are the game's own "Autotile
finished on N ms." lines (layers, painting or load, and on the painting road the writing of
the cache). Prints the median and range of each road over the runs. Goals: the first paint
under 50 ms, the cached load under 10 ms.

    room_start_tiles.py <game_probe> <game.win> [runs]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

SCRIPT = """10 room 5
60 room 4
90 room 5
140 end 0
"""
FINISHED = re.compile(r"Autotile finished on ([0-9.]+) ms\.")


def one_run(probe, data):
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "bench.probe")
        with open(script, "w") as f:
            f.write(SCRIPT)
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), SDL_AUDIODRIVER="dummy", DISPLAY="",
                   WAYLAND_DISPLAY="")
        out = subprocess.run([probe, "--script", script, "--out", os.path.join(work, "records"), "-game", data],
                             cwd=work, env=env, capture_output=True, text=True, check=True).stdout
    # In room order: room 5 painted, room 4 painted, then room 5 loaded from its cache (the
    # start-up rooms before them are painted too).
    figures = [float(m.group(1)) for m in map(FINISHED.search, out.splitlines()) if m]
    if out.count("Loading previously saved tiles...") != 1 or len(figures) < 3:
        sys.exit("the run did not paint room 5 and then load it:\n" + out)
    return figures[-3], figures[-1]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    probe, data = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    paints, loads = [], []
    for _ in range(runs):
        p, l = one_run(probe, data)
        paints.append(p)
        loads.append(l)
    for name, values in (("first paint", paints), ("cached load", loads)):
        print(f"{name}: median {statistics.median(values):.2f} ms (min {min(values):.2f}, max {max(values):.2f}, "
              f"{runs} runs)")


if __name__ == "__main__":
    main()
