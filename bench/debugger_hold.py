#!/usr/bin/env python3
"""Steps a second and memory of the game while a debugger client holds the link and never reads.

Runs the game (game_probe with the game's data file, offscreen) with the remote debugger's
server on a free loopback port. Once the game runs, a client connects, answers the handshake
and then, for the hold (30 s by default), sends requests at a steady rate and reads nothing:
the replies fill the socket buffers and then queue in the game, which must neither wait for
the client nor grow without bound (past its queue bound it drops the client with a log
line). The probe records the clock after every frame, so the figures are the game's own:
steps a second over the hold and in each whole second of it, the longest frame, and the
resident memory sampled every quarter second (at the hold's start, its most, at its end).

    bench/debugger_hold.py [--build build/asan] [--seconds 30] [--mode status|gamedata]
                           [--rate 60] [--settle 4]

status: one small status request a frame's worth of time apart (the link is kept for the
whole hold unless the queued replies pass the bound); gamedata: the game-data request, whose
reply is large, so the queue passes its bound and the client is dropped within the hold (the
game must run on at the same rate); idle: the client connects and sends nothing, the
reference for the machine's own load and the game's own memory growth.

A manual tool, not part of `make test` (it takes the hold's time): it prints the figures and
whether the goal holds (steps a second within 2 of the room speed of 60, no frame longer
than 100 ms, memory growth under 64 MiB), and exits 1 when it does not.
"""
import argparse
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

from probe_dumps import dump_every_frame

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOM_SPEED = 60
GOAL_RATE_MARGIN = 2.0
GOAL_LONGEST_FRAME_MS = 100.0
GOAL_GROWTH_MIB = 64.0

GREETING = b"KW:Vantor-Connect\0"
SIGNATURE_A, SIGNATURE_B = 0x4B574331, 0x56414E54
CONFIRMATION_SIZE = 12
DEBUG_MAGIC, DEBUG_HEADER = 0xBE11C0DE, 44
# None: the client connects and sends nothing (the reference the other modes compare with).
COMMANDS = {"idle": None, "status": 1, "gamedata": 2}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def read_exactly(sock, n, deadline):
    data = b""
    while len(data) < n:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("the game closed the link during the handshake")
        data += chunk
    return data


def connect(port, deadline):
    """Connects (retrying while the game starts) and completes the handshake."""
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=1)
            break
        except OSError:
            if time.monotonic() > deadline:
                sys.exit("debugger_hold: the game's debugger server never answered")
            time.sleep(0.05)
    if read_exactly(sock, len(GREETING), deadline) != GREETING:
        sys.exit("debugger_hold: the server's greeting is not the debugger's")
    sock.sendall(struct.pack("<4I", SIGNATURE_A, SIGNATURE_B, 16, 0))
    read_exactly(sock, CONFIRMATION_SIZE, deadline)
    sock.setblocking(False)
    return sock


def request(command):
    return struct.pack("<4I", DEBUG_MAGIC, DEBUG_HEADER, DEBUG_HEADER, command) + bytes(DEBUG_HEADER - 16)


def hold(sock, pid, seconds, rate, command, origin):
    """Sends requests for the hold and reads nothing. Returns the hold's window on the
    probe's clock (microseconds), the memory samples and when the game dropped the link."""
    message = request(command) if command is not None else b""
    samples = []
    dropped_at = None
    pending = b""
    start = time.monotonic()
    next_send = start
    next_sample = start
    while True:
        now = time.monotonic()
        if now - start >= seconds:
            break
        if now >= next_sample:
            samples.append(rss_kib(pid))
            next_sample += 0.25
        if command is not None and dropped_at is None and now >= next_send:
            pending += message
            next_send += 1.0 / rate
        if dropped_at is None and pending:
            try:
                sent = sock.send(pending)
                pending = pending[sent:]
            except BlockingIOError:
                pass  # the game reads requests every frame; a full buffer only delays them
            except OSError:
                dropped_at = now - start
        time.sleep(0.002)
    samples.append(rss_kib(pid))
    window = ((start - origin) * 1e6, (time.monotonic() - origin) * 1e6)
    return window, samples, dropped_at


def frame_clocks(records):
    clocks = []
    with open(records) as f:
        for line in f:
            record = json.loads(line)
            if record.get("dump") == "clock":
                clocks.append(record["value"])
    return clocks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "asan"))
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--mode", choices=sorted(COMMANDS), default="status")
    parser.add_argument("--rate", type=float, default=60.0, help="requests a second")
    parser.add_argument("--settle", type=float, default=4.0, help="seconds of play before the hold")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    probe = os.path.join(build, "game_probe")
    data = os.path.join(build, "generated", "game", "game.win")
    for path in (probe, data):
        if not os.path.exists(path):
            sys.exit(f"debugger_hold: {path} is missing (build game_probe and game_data first)")
    port = free_port()
    # Frames enough for start-up, the settle, the hold and a margin, at the room speed.
    frames = int((args.settle + args.seconds + 20) * ROOM_SPEED)
    with tempfile.TemporaryDirectory() as work:
        script = dump_every_frame(work, "hold.probe", frames, "clock")
        records = os.path.join(work, "records.jsonl")
        log_path = os.path.join(work, "game.log")
        env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER="", SDL_AUDIODRIVER="dummy",
                   XDG_DATA_HOME=os.path.join(work, "data"))
        origin = time.monotonic()
        with open(log_path, "w") as log:
            game = subprocess.Popen([probe, "--script", script, "--out", records, "-game", data,
                                     "-debugger", str(port)], cwd=work, env=env, stdout=log,
                                    stderr=subprocess.STDOUT)
            try:
                sock = connect(port, time.monotonic() + 120)
                time.sleep(args.settle)
                window, samples, dropped_at = hold(sock, game.pid, args.seconds, args.rate,
                                                   COMMANDS[args.mode], origin)
                sock.close()
                code = game.wait(timeout=args.settle + args.seconds + 300)
            finally:
                if game.poll() is None:
                    game.kill()
                    game.wait()
        with open(log_path) as f:
            log_text = f.read()
        if code != 0:
            sys.exit(f"debugger_hold: the game ended with {code}:\n{log_text[-2000:]}")
        clocks = frame_clocks(records)
    report(args, window, clocks, samples, dropped_at, log_text)


def report(args, window, clocks, samples, dropped_at, log_text):
    inside = [c for c in clocks if window[0] <= c <= window[1]]
    if len(inside) < 2 or clocks[-1] < window[1]:
        sys.exit("debugger_hold: the frames recorded do not cover the hold")
    seconds = (window[1] - window[0]) / 1e6
    rate = len(inside) / seconds
    longest = max(b - a for a, b in zip(inside, inside[1:])) / 1000.0
    per_second = []
    for k in range(int(seconds)):
        low, high = window[0] + k * 1e6, window[0] + (k + 1) * 1e6
        per_second.append(sum(1 for c in inside if low <= c < high))
    growth = (max(samples) - samples[0]) / 1024.0
    asked = "no requests" if COMMANDS[args.mode] is None else f"{args.rate:g} requests a second"
    print(f"mode {args.mode}: {asked} for {seconds:.1f} s, never read")
    print(f"steps a second over the hold: {rate:.2f} (room speed {ROOM_SPEED}); "
          f"whole seconds from {min(per_second)} to {max(per_second)}")
    print(f"longest frame: {longest:.1f} ms")
    print(f"resident memory: {samples[0] / 1024.0:.1f} MiB at the start, most {max(samples) / 1024.0:.1f} MiB, "
          f"{samples[-1] / 1024.0:.1f} MiB at the end (growth {growth:.1f} MiB)")
    dropping = [line for line in log_text.splitlines() if "dropping it" in line]
    if dropped_at is not None or dropping:
        when = f" after {dropped_at:.1f} s" if dropped_at is not None else ""
        print(f"the game dropped the client{when}: {dropping[0] if dropping else '(no log line)'}")
    else:
        print("the client kept the link for the whole hold")
    met = (abs(rate - ROOM_SPEED) <= GOAL_RATE_MARGIN and longest <= GOAL_LONGEST_FRAME_MS
           and growth < GOAL_GROWTH_MIB)
    print(f"goal (rate within {GOAL_RATE_MARGIN:g} of {ROOM_SPEED}, no frame over {GOAL_LONGEST_FRAME_MS:g} ms, "
          f"growth under {GOAL_GROWTH_MIB:g} MiB): {'met' if met else 'NOT met'}")
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
