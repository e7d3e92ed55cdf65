"""Probe scripts for the benchmarks that run the game under game_probe."""
import os


def dump_every_frame(work, name, frames, items):
    """Writes work/name: the items dumped after each of the first frames, then the game's end.
    Returns its path."""
    path = os.path.join(work, name)
    with open(path, "w") as f:
        for frame in range(1, frames + 1):
            f.write(f"{frame} dump {items}\n")
        f.write(f"{frames} end 0\n")
    return path
