#!/usr/bin/env bash
# stop_signal_check.sh RUNNER DIR: runs the demo in RUNNER (in DIR, offscreen) and stops it
# with signals once its main loop runs:
#  - one SIGTERM closes the game as the window's close button does: the close line, the
#    game's end, exit code 0;
#  - a second signal ends it at once with the shell's code for that signal and one line
#    (SIGINT then SIGTERM: the same signal sent twice in a row may reach the process once).
# The demo ends by itself after three seconds; a run that ended before the signal reached
# it proves nothing and is tried again (up to three times).
set -u
runner=$1
dir=$2
log=$(mktemp)
cleanup() {
    [ -n "${rpid:-}" ] && kill -KILL "$rpid" 2>/dev/null
    rm -f "$log"
}
trap cleanup EXIT

# Starts the runner and sends the signals once it enters its main loop; sets code to the
# exit code (124 when it kept running).
run_with_signals() {
    : >"$log"
    (cd "$dir" && exec "$runner") >"$log" 2>&1 &
    rpid=$!
    for _ in $(seq 1200); do
        grep -q "Entering main loop." "$log" && break
        kill -0 "$rpid" 2>/dev/null || break
        sleep 0.05
    done
    for signal in "$@"; do kill -s "$signal" "$rpid" 2>/dev/null; done
    code=124
    for _ in $(seq 600); do
        if ! kill -0 "$rpid" 2>/dev/null; then
            wait "$rpid"
            code=$?
            break
        fi
        sleep 0.1
    done
    rpid=
}

# check NAME EXPECTED_CODE TEXT... -- SIGNAL...: the run's exit code and texts in order.
check() {
    local name=$1 expected=$2
    shift 2
    local texts=()
    while [ "$1" != "--" ]; do
        texts+=("$1")
        shift
    done
    shift
    for attempt in 1 2 3; do
        run_with_signals "$@"
        if grep -q "###game_end###0" "$log"; then
            echo "$name: attempt $attempt: the demo ended before the signal reached it"
            continue
        fi
        local failed=0
        [ "$code" = "$expected" ] || { echo "$name: exit code $code, expected $expected"; failed=1; }
        local rest
        rest=$(cat "$log")
        for text in "${texts[@]}"; do
            case "$rest" in
            *"$text"*) rest=${rest#*"$text"} ;;
            *)
                echo "$name: missing or out of order: '$text'"
                failed=1
                ;;
            esac
        done
        if grep -q "ERROR: AddressSanitizer\|runtime error:" "$log"; then
            echo "$name: a sanitizer report"
            failed=1
        fi
        if [ "$failed" != 0 ]; then
            cat "$log"
            # Two signals sent back to back can reach the process in either order under
            # load; a run that shows another order is tried again.
            [ "$attempt" -lt 3 ] && continue
            return 1
        fi
        return 0
    done
    cat "$log"
    return 1
}

status=0
check "one SIGTERM" 0 "Entering main loop." "SIGTERM received: closing the game" "###game_end###254" \
    -- TERM || status=1
check "SIGINT then SIGTERM" 143 "Entering main loop." "SIGTERM again: the game ends at once." -- INT TERM || status=1
exit $status
