#!/bin/sh
# Starts the built game twice on a settings file that holds one key of the many, as a file
# from an older version or one edited by hand does. Passes when both starts get through the
# start-up object's work with no error or warning line, the file written back keeps the
# given volume and the default of a key it lacked, holds no "undefined" (no text the reader
# refuses), and the second start reads it whole.
#
#   game_runner_settings_check.sh <command and arguments...>
#
# The runs share an empty save area of their own (XDG_DATA_HOME); the game names its folder
# there "qvl_game".
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
area="$work/data/qvl_game"
mkdir -p "$area"
printf '{ "Volume_SFX": 0.13 }' >"$area/Settings.zoz"

# Runs the game until the start-up object is done, then stops it; the output goes to $1.
start() {
    log=$1
    shift
    (cd "$work" && XDG_DATA_HOME="$work/data" exec "$@" >"$log" 2>&1) &
    pid=$!
    waited=0
    until grep -q "Proceeding to start the game..." "$log" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            echo "the game ended (status $?) before its start-up finished:"
            tail -n 40 "$log"
            exit 1
        fi
        if [ "$waited" -ge 120 ]; then
            echo "the start-up did not finish within 120 s:"
            kill "$pid"
            tail -n 40 "$log"
            exit 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
    # A few more steps: the file's values are in use now.
    sleep 1
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the game ended after its start-up:"
        tail -n 40 "$log"
        exit 1
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

status=0
start "$work/first.log" "$@"
start "$work/second.log" "$@"
settings=$(cat "$area/Settings.zoz")
case "$settings" in
*undefined*)
    echo "the settings file holds undefined values: $settings"
    status=1
    ;;
esac
case "$settings" in
*'"Volume_SFX": 0.13'*) ;;
*)
    echo "the settings file lost the given volume: $settings"
    status=1
    ;;
esac
case "$settings" in
*'"Volume_Music": 0.75'*) ;;
*)
    echo "the settings file lacks the default music volume: $settings"
    status=1
    ;;
esac
for log in "$work/first.log" "$work/second.log"; do
    if grep -q "ERROR\|\[!\]\|argument incorrect type" "$log"; then
        echo "$(basename "$log"): the game reported an error"
        tail -n 40 "$log"
        status=1
    fi
    # A key the file lacks is no bad value: it takes its default without a word.
    if grep -q '/!\\' "$log"; then
        echo "$(basename "$log"): the game warned:"
        grep '/!\\' "$log" | head -n 10
        status=1
    fi
    if ! grep -q "File Settings loaded!" "$log"; then
        echo "$(basename "$log"): the settings file was not read"
        tail -n 40 "$log"
        status=1
    fi
done
exit "$status"
