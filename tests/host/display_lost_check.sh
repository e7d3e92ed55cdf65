#!/usr/bin/env bash
# display_lost_check.sh RUNNER DIR: runs RUNNER (in DIR) on a virtual display of its own,
# kills that display once the main loop has started, and checks the runner ends with exit
# code 1 and its one line about the lost display, with no sanitizer report (a use after
# free from static destructors running under a live frame was the old end).
set -u
runner=$1
dir=$2
log=$(mktemp)
fdfile=$(mktemp)
cleanup() {
    [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null
    [ -n "${rpid:-}" ] && kill "$rpid" 2>/dev/null
    rm -f "$log" "$fdfile"
}
trap cleanup EXIT

# Starts a virtual display and the runner on it; 0 once the runner draws into its window,
# 2 when the device fell back to drawing off screen (seen under heavy load: worth another
# try), 1 on any other failure.
start_on_display() {
    : >"$fdfile"
    # The server writes its display number to fd 3 when it is ready to connect.
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    display=$(tr -d '\n' <"$fdfile")
    if [ -z "$display" ]; then
        echo "the virtual display did not come up"
        return 1
    fi
    (cd "$dir" && DISPLAY=":$display" exec "$runner") >"$log" 2>&1 &
    rpid=$!
    for _ in $(seq 600); do
        grep -q "Entering main loop." "$log" && break
        kill -0 "$rpid" 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q "Entering main loop." "$log"; then
        echo "the runner did not reach its main loop"
        cat "$log"
        return 1
    fi
    if ! grep -q "(SDL window)" "$log"; then
        echo "the runner did not draw into a window on the display"
        cat "$log"
        return 2
    fi
    return 0
}

started=2
for _ in 1 2 3; do
    start_on_display
    started=$?
    [ "$started" != 2 ] && break
    kill "$rpid" "$xpid" 2>/dev/null
    wait "$rpid" "$xpid" 2>/dev/null
    rpid= xpid=
done
[ "$started" = 0 ] || exit 1
kill "$xpid"
wait "$xpid" 2>/dev/null
xpid=

code=124
for _ in $(seq 300); do
    if ! kill -0 "$rpid" 2>/dev/null; then
        wait "$rpid"
        code=$?
        break
    fi
    sleep 0.1
done
rpid_was=$rpid
rpid=
if [ "$code" = 124 ]; then
    kill "$rpid_was" 2>/dev/null
    echo "the runner kept running after its display went away"
    cat "$log"
    exit 1
fi
failed=0
if [ "$code" != 1 ]; then
    echo "exit code $code, expected 1"
    failed=1
fi
if ! grep -q "The connection to the display was lost: the game ends." "$log"; then
    echo "the line about the lost display is missing"
    failed=1
fi
if grep -q "ERROR: AddressSanitizer\|runtime error:" "$log"; then
    echo "a sanitizer report"
    failed=1
fi
if [ "$failed" != 0 ]; then
    cat "$log"
    exit 1
fi
exit 0
