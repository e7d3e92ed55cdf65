#!/bin/bash
# Takes the display away from the game while it starts: each run starts game_runner on a
# virtual display of its own and kills that display after a delay, the delays spread over
# the start-up up to the moment the window and its GL context exist (measured by a first
# run). Whatever the moment, the game must end with exit code 1 and one line saying why:
# the lost connection once it had one (before it reached the display, the line saying the
# display cannot be reached). A crash (exit 139, or a sanitizer report) or a hang fails.
#
#   game_runner_display_lost_check.sh RUNS <command and arguments...>
#
# Exits 77 (CTest's skip code) when Xvfb is not installed.
set -u
runs=$1
shift
command -v Xvfb >/dev/null 2>&1 || {
    echo "Xvfb is not installed: skipped"
    exit 77
}
work=$(mktemp -d)
xpid=
rpid=
cleanup() {
    [ -n "$rpid" ] && kill -9 "$rpid" 2>/dev/null
    [ -n "$xpid" ] && kill -9 "$xpid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
lost="The connection to the display was lost: the game ends."

# Starts a virtual display; its number in $display, empty when it did not come up.
start_display() {
    : >"$work/fd"
    # The server writes its display number to fd 3 once it takes connections.
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/fd" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 200); do
        [ -s "$work/fd" ] && break
        sleep 0.05
    done
    display=$(tr -d '\n' <"$work/fd")
}

# Starts the game on the display, logging to $work/log, in a fresh save area.
start_game() {
    rm -rf "$work/data" && mkdir -p "$work/data"
    (cd "$work" && DISPLAY=":$display" XDG_DATA_HOME="$work/data" exec "$@") >"$work/log" 2>&1 &
    rpid=$!
}

now_ms() { date +%s%3N; }

# The first run measures how long the game takes to have its window and GL context.
start_display
[ -n "$display" ] || { echo "the virtual display did not come up"; exit 1; }
began=$(now_ms)
start_game "$@"
until grep -q "^Graphics device:" "$work/log"; do
    if ! kill -0 "$rpid" 2>/dev/null || [ $(($(now_ms) - began)) -gt 120000 ]; then
        echo "the game did not make its window:"
        cat "$work/log"
        exit 1
    fi
    sleep 0.02
done
window_ms=$(($(now_ms) - began))
kill -9 "$rpid" "$xpid" 2>/dev/null
wait "$rpid" "$xpid" 2>/dev/null
rpid= xpid=
echo "the window and context were made $window_ms ms after the start"

failed=0
lost_runs=0
for run in $(seq "$runs"); do
    # From a tenth of the way in to just past the window's making, most of them in the last
    # third, where the window and the context are made.
    if [ "$run" -le $((runs / 3)) ]; then
        delay=$((window_ms * run / (runs / 3 + 1)))
    else
        delay=$((window_ms * 2 / 3 + window_ms * 5 / 12 * (run - runs / 3) / (runs - runs / 3)))
    fi
    start_display
    [ -n "$display" ] || { echo "run $run: the virtual display did not come up"; exit 1; }
    start_game "$@"
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    xpid=
    code=
    for _ in $(seq 600); do
        if ! kill -0 "$rpid" 2>/dev/null; then
            wait "$rpid"
            code=$?
            break
        fi
        sleep 0.05
    done
    if [ -z "$code" ]; then
        echo "run $run (display killed at $delay ms): the game still runs 30 s after its display went away"
        kill -9 "$rpid" 2>/dev/null
        wait "$rpid" 2>/dev/null
        rpid=
        failed=1
        continue
    fi
    rpid=
    said=other
    if grep -qF "$lost" "$work/log"; then
        said=lost
        lost_runs=$((lost_runs + 1))
    elif grep -q "the display \".*\" cannot be reached" "$work/log"; then
        said=unreachable
    fi
    echo "run $run: display killed at $delay ms, exit code $code, $said"
    if [ "$code" != 1 ] || [ "$said" = other ] || grep -q "ERROR: AddressSanitizer\|runtime error:\|ERROR!!!" "$work/log"; then
        echo "run $run: expected exit code 1 and the line about the display; the game said:"
        tail -n 30 "$work/log"
        failed=1
    fi
done
# The runs are meant to catch the game with a display it had reached.
if [ "$lost_runs" -lt $((runs / 2)) ]; then
    echo "only $lost_runs of $runs runs lost a display they had reached"
    failed=1
fi
exit "$failed"
