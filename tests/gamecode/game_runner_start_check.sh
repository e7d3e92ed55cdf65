#!/bin/sh
# Plays the game's first room in the built runner until the start-up object has done its
# work, then stops the runner. Passes when the output names the expected graphics device and
# then holds the start-up's log lines in order (the music wrapper's library lies beside the
# data file, so its handshake succeeds), and the settings and controls files were
# written to the save area.
#
#   game_runner_start_check.sh <device text> <command and arguments...>
#
# The run happens in an empty folder of its own with its own save area (XDG_DATA_HOME), so
# that the files the game writes never mix with another run's.
set -u
device=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/output.log"
mkdir -p "$work/data"
(cd "$work" && XDG_DATA_HOME="$work/data" exec "$@" >"$log" 2>&1) &
pid=$!
waited=0
until grep -q "Proceeding to start the game..." "$log" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the runner ended before the start-up finished:"
        cat "$log"
        exit 1
    fi
    if [ "$waited" -ge 120 ]; then
        echo "the start-up did not finish within 120 s:"
        kill "$pid"
        cat "$log"
        exit 1
    fi
    sleep 1
    waited=$((waited + 1))
done
sleep 1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

status=0
rest=$(cat "$log")
for text in "$device" "Success! FMODKWS has been loaded." "CONTROLLER_MAIN object created!" \
    "Setting up GAME_MODE to 100." "Reseting temporal flags and events..." \
    "Entering main loop." "Checking connected devices..." \
    "Everything seems fine on game startup!" "Proceeding to start the game..."; do
    case "$rest" in
    *"$text"*) rest=${rest#*"$text"} ;;
    *)
        echo "missing or out of order: '$text'"
        status=1
        ;;
    esac
done
for file in Settings.zoz Keymaps.json; do
    if [ -z "$(find "$work/data" -name "$file" -print -quit)" ]; then
        echo "not written: $file"
        status=1
    fi
done
if grep -q "Moving to next room after the last room\|ERROR" "$log"; then
    echo "the runner reported an error"
    status=1
fi
[ "$status" -eq 0 ] || cat "$log"
exit "$status"
