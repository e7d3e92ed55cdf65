#!/usr/bin/env bash
# fullscreen_check.sh RUNNER DIR: the demo in RUNNER on a virtual 800 x 600 display with a
# window manager (openbox), as a person's desktop has one:
#  - Alt+Enter makes the window cover the screen (its geometry and the window manager's
#    _NET_WM_STATE_FULLSCREEN), and Alt+Enter again gives it back its own size;
#  - a copy of the demo's data file whose header asks for full screen starts covering it.
# Each run is ended with SIGTERM. Skipped (exit 77) without Xvfb, openbox, xdotool or xprop.
set -u
runner=$1
dir=$2
for tool in Xvfb openbox xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
work=$(mktemp -d)
cleanup() {
    [ -n "${rpid:-}" ] && kill -KILL "$rpid" 2>/dev/null
    [ -n "${wpid:-}" ] && kill "$wpid" 2>/dev/null
    [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <"$work/display")"
[ "$DISPLAY" != ":" ] || { echo "the virtual display did not come up"; exit 1; }
openbox >/dev/null 2>&1 &
wpid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

# The full-screen copy: bit 0 (full screen) of the header's window flags, the word 68 bytes
# into the GEN8 chunk's payload.
data=$(dirname "$runner")/data.win
cp "$data" "$work/fullscreen.win"
gen8=$(grep -obUa GEN8 "$work/fullscreen.win" | head -1 | cut -d: -f1)
at=$((gen8 + 8 + 68))
flags=$(od -An -tu1 -j "$at" -N1 "$work/fullscreen.win" | tr -d ' ')
printf "$(printf '\\%03o' $((flags | 1)))" | dd of="$work/fullscreen.win" bs=1 seek="$at" conv=notrunc 2>/dev/null

# Starts the runner with its arguments; sets rpid and window (its X window id).
start() {
    (cd "$dir" && exec "$runner" "$@") >"$work/log" 2>&1 &
    rpid=$!
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name "Frame counter demo" 2>/dev/null | head -1)
        [ -n "$window" ] && grep -q "Entering main loop." "$work/log" && return 0
        kill -0 "$rpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the runner's window did not appear"
    cat "$work/log"
    return 1
}

# Waits up to 3 s for the window to be WIDTHxHEIGHT and (yes/no) in the full-screen state.
becomes() {
    local want=$1 full=$2 size state
    for _ in $(seq 30); do
        size=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
        state=no
        xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && state=yes
        [ "$size" = "$want" ] && [ "$state" = "$full" ] && return 0
        sleep 0.1
    done
    echo "window $size, full screen $state; expected $want, full screen $full"
    return 1
}

stop() {
    kill -TERM "$rpid" 2>/dev/null
    wait "$rpid" 2>/dev/null
    rpid=
}

status=0
start || exit 1
if becomes 640x480 no; then
    xdotool windowactivate --sync "$window" key alt+Return
    becomes 800x600 yes || { echo "Alt+Enter did not make the window cover the screen"; status=1; }
    xdotool key alt+Return
    becomes 640x480 no || { echo "Alt+Enter again did not give the window its size back"; status=1; }
else
    echo "the demo's window did not open at its own size"
    status=1
fi
stop
start -game "$work/fullscreen.win" || exit 1
becomes 800x600 yes || { echo "a data file asking for full screen did not start covering the screen"; status=1; }
stop
[ "$status" = 0 ] || cat "$work/log"
exit $status
