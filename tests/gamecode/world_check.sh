#!/bin/sh
# Runs game_probe with a probe script and checks the run against the expectations the script
# holds in its comment lines:
#   # expect: JSON      a record line the run must write, exactly (in the order given)
#   # expect-any: JSON | JSON ...  one of the records (for what a random roll decides), anywhere
#   # expect-holds: FRAME ITEM TEXT  the value of dump ITEM at FRAME holds TEXT (for a list whose
#                       length and order a random layout decides)
#   # expect-lacks: FRAME ITEM TEXT  the value of dump ITEM at FRAME does not hold TEXT
#   # exit: N           the exit code (0 when not given)
#   # error: TEXT       text the run's output must hold (an error's message)
#   # pixel: FILE X Y RRGGBBAA   the shot FILE has that colour at (X, Y) (hex)
#   # near-centre: FILE R RRGGBBAA  the shot FILE has that colour within R pixels of its
#                       centre (for what is centred on a window whose size the mode decides)
#   # brighter: FILE X1 Y1 X2 Y2  in the shot FILE, the point (X1, Y1) is brighter than (X2, Y2):
#                       its red, green and blue add up to more (for light whose exact colour a
#                       random phase decides). The points are in the game's 384 x 216 picture,
#                       scaled to the shot's size (which the mode decides)
#   # log: TEXT         an output line holding TEXT (in the order given, as the game logs)
#   # log-count: N TEXT exactly N output lines hold TEXT (for what must happen once)
#   # timeout: N        the check's time limit in seconds (read by the build; 180 when not given)
#   # file: NAME TEXT   the save-area file NAME holds TEXT
#   # no-file: NAME     no file NAME anywhere in the save area
#   # files: DIR N      the save area's folder DIR (its path below the game's save folder, such
#                       as DATA/ITEMS) holds N files
#   # same-tiles: KEY A B   the `tilemap:` dump KEY at frame A holds the same tile indices as
#                       at frame B (mirror, flip and rotate bits aside)
#   # args: ARGUMENTS   more arguments for the runner (the command line the game reads)
#   # beside: DIR NAME  the run plays a copy of the data file's folder that also holds the
#                       repository's folder DIR as NAME (files a variant of the world ships
#                       beside its data file, which the default world does not have)
#   # playback          the game is played twice: first as the script says, its input
#                       recorded ("-record"); then from that recording ("-playback") with
#                       the script's key and type actions left out, so that every key and
#                       typed text reaches the game from the file. The expectations are those
#                       of the second run; the first must end with the expected exit code.
# A run expected to exit with 0 must also report no error and no script error; the graphics
# device must be the one the mode gives unless the script expects an error.
#
#   world_check.sh offscreen|window <game_probe> <script> <runner arguments...>
#
# offscreen: no display, so the runner draws on EGL surfaceless; window: in an SDL window on
# a virtual display of xvfb-run. The run happens in an empty folder of its own with its own
# save area (XDG_DATA_HOME), so that the files the game writes never mix with another run's.
set -u
mode=$1
probe=$2
script=$3
shift 3
case "$mode" in
offscreen) device="(EGL surfaceless)" ;;
window) device="(SDL window)" ;;
*)
    echo "usage: world_check.sh offscreen|window <game_probe> <script> <runner arguments...>"
    exit 2
    ;;
esac
case "$script" in /*) ;; *) script="$(pwd)/$script" ;; esac
case "$probe" in /*) ;; *) probe="$(pwd)/$probe" ;; esac
# The script's own runner arguments, split at blanks.
# shellcheck disable=SC2046
set -- "$@" $(sed -n 's/^# args: *//p' "$script" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
# A variant of the world: the data file's folder copied with the extra folder beside it, and
# the run pointed at the copy.
beside=$(sed -n 's/^# beside: *//p' "$script" | tail -n 1)
if [ -n "$beside" ]; then
    repo=$(cd "$(dirname "$script")/../../.." && pwd)
    extra=${beside% *}
    name=${beside##* }
    count=$#
    previous=
    for arg do
        if [ "$previous" = "-game" ]; then
            mkdir -p "$work/game"
            cp -R "$(dirname "$arg")/." "$work/game/"
            cp -R "$repo/$extra" "$work/game/$name"
            set -- "$@" "$work/game/$(basename "$arg")"
        else
            set -- "$@" "$arg"
        fi
        previous=$arg
    done
    shift "$count"
fi
log="$work/output.log"
records="$work/records.jsonl"
expected_code=$(sed -n 's/^# exit: *//p' "$script" | tail -n 1)
[ -n "$expected_code" ] || expected_code=0
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER=

# One run of the game with a script in a folder of its own, whose data folder is the run's
# save area; the run's output goes to output.log and its records to records.jsonl there, its
# exit code to $code.
run_game() {
    dir=$1
    run_script=$2
    shift 2
    mkdir -p "$dir/data"
    if [ "$mode" = offscreen ]; then
        : >"$dir/records.jsonl"
        (cd "$dir" && exec env XDG_DATA_HOME="$dir/data" DISPLAY= WAYLAND_DISPLAY= "$probe" --script "$run_script" \
            --out "$dir/records.jsonl" "$@" >"$dir/output.log" 2>&1)
        code=$?
    else
        # A loaded machine has been seen not to bring the virtual display up in time, and the
        # runner then draws on EGL surfaceless: such a run says nothing of the window, so it
        # is made again (up to three runs), each from an empty record file.
        for attempt in 1 2 3; do
            : >"$dir/records.jsonl"
            (cd "$dir" && exec env XDG_DATA_HOME="$dir/data" xvfb-run -a "$probe" --script "$run_script" \
                --out "$dir/records.jsonl" "$@" >"$dir/output.log" 2>&1)
            code=$?
            grep -qF "(EGL surfaceless)" "$dir/output.log" || break
            echo "attempt $attempt: the virtual display did not come up; the run fell back to EGL surfaceless"
        done
    fi
}

if grep -q "^# playback" "$script"; then
    input="$work/input.rec"
    run_game "$work/recording" "$script" "$@" -record "$input"
    if [ "$code" -ne "$expected_code" ] || [ ! -s "$input" ]; then
        echo "the recording run ended with $code (expected $expected_code) or recorded nothing"
        echo "---- output of the recording run"
        cat "$work/recording/output.log"
        exit 1
    fi
    # The same script without its input: keys and typed text come from the recording only.
    grep -Ev '^[0-9]+ +(key|type)( |$)' "$script" >"$work/played.probe"
    run_game "$work" "$work/played.probe" "$@" -playback "$input"
else
    run_game "$work" "$script" "$@"
fi

status=0
fail() {
    echo "$1"
    status=1
}

[ "$code" -eq "$expected_code" ] || fail "exit code $code, expected $expected_code"

# A run expected to fail may stop before the graphics start (a script that does not parse).
if ! grep -q "^# error:" "$script"; then
    grep -qF "$device" "$log" || fail "the output does not name the graphics device '$device'"
fi

# Each expected record in turn, each after the one before.
line=0
sed -n 's/^# expect: *//p' "$script" >"$work/expected"
while IFS= read -r record; do
    found=$(tail -n +"$((line + 1))" "$records" | grep -nxF -- "$record" | head -n 1 | cut -d: -f1)
    if [ -z "$found" ]; then
        fail "missing or out of order: $record"
    else
        line=$((line + found))
    fi
done <"$work/expected"

# Each set of alternatives: one of its records anywhere in the run's records.
sed -n 's/^# expect-any: *//p' "$script" >"$work/alternatives"
while IFS= read -r alternatives; do
    printf '%s\n' "$alternatives" | sed 's/ | /\n/g' >"$work/choices"
    grep -qxF -f "$work/choices" "$records" || fail "none of these records: $alternatives"
done <"$work/alternatives"

# Values that must or must not hold a text, whatever else a random layout put beside it.
for check in holds lacks; do
    sed -n "s/^# expect-$check: *//p" "$script" >"$work/$check"
    while read -r frame item text; do
        record=$(grep -F "{\"frame\":$frame,\"dump\":\"$item\",\"value\":" "$records" | head -n 1)
        if [ -z "$record" ]; then
            fail "no record of $item at frame $frame"
            continue
        fi
        value=${record#*\"value\":}
        case "$check:$value" in
        holds:*"$text"* | lacks:*) ;;
        *) fail "$item at frame $frame does not hold $text: $value" ;;
        esac
        case "$check:$value" in
        lacks:*"$text"*) fail "$item at frame $frame holds $text: $value" ;;
        esac
    done <"$work/$check"
done

# Each expected log text in turn, each on a later output line than the one before.
line=0
sed -n 's/^# log: *//p' "$script" >"$work/logs"
while IFS= read -r text; do
    found=$(tail -n +"$((line + 1))" "$log" | grep -nF -- "$text" | head -n 1 | cut -d: -f1)
    if [ -z "$found" ]; then
        fail "log line missing or out of order: $text"
    else
        line=$((line + found))
    fi
done <"$work/logs"

sed -n 's/^# log-count: *//p' "$script" >"$work/log_counts"
while read -r count text; do
    got=$(grep -cF -- "$text" "$log")
    [ "$got" -eq "$count" ] || fail "$got output lines hold '$text', expected $count"
done <"$work/log_counts"

sed -n 's/^# file: *//p' "$script" >"$work/files"
while read -r name text; do
    saved=$(find "$work/data" -type f -name "$name" | head -n 1)
    if [ -z "$saved" ]; then
        fail "no file $name in the save area"
    else
        grep -qF -- "$text" "$saved" || fail "$name does not hold: $text"
    fi
done <"$work/files"

sed -n 's/^# no-file: *//p' "$script" >"$work/absent"
while read -r name; do
    [ -z "$(find "$work/data" -type f -name "$name" | head -n 1)" ] || fail "the save area holds $name"
done <"$work/absent"

sed -n 's/^# files: *//p' "$script" >"$work/counts"
while read -r dir count; do
    got=$(find "$work/data" -type f -path "*/$dir/*" | wc -l)
    [ "$got" -eq "$count" ] || fail "the save area's $dir holds $got files, expected $count"
done <"$work/counts"
# A tilemap dump's cells as tile indices, one per line (the index is the cell's low 19 bits).
tile_indices() {
    grep -F "{\"frame\":$2,\"dump\":\"$1\"," "$records" | head -n 1 |
        sed -e 's/.*"cells":\[//' -e 's/\].*//' | tr ',' '\n' |
        while read -r cell; do echo $((cell & 524287)); done
}
sed -n 's/^# same-tiles: *//p' "$script" >"$work/same"
while read -r key first second; do
    tile_indices "$key" "$first" >"$work/tiles_a"
    tile_indices "$key" "$second" >"$work/tiles_b"
    if [ ! -s "$work/tiles_a" ] || [ ! -s "$work/tiles_b" ]; then
        fail "$key: no dump at frame $first or $second"
    elif ! cmp -s "$work/tiles_a" "$work/tiles_b"; then
        fail "$key: the tiles at frame $second differ from those at frame $first"
    fi
done <"$work/same"

sed -n 's/^# error: *//p' "$script" >"$work/errors"
while IFS= read -r text; do
    grep -qF -- "$text" "$log" || fail "the output does not hold: $text"
done <"$work/errors"

sed -n 's/^# pixel: *//p' "$script" >"$work/pixels"
while read -r file x y colour; do
    got=$("$probe" --pixel "$work/$file" "$x" "$y" 2>&1)
    [ "$got" = "$(echo "$colour" | tr 'A-F' 'a-f')" ] || fail "pixel ($x, $y) of $file: $got, expected $colour"
done <"$work/pixels"

# A point's brightness: the red, green and blue of the shot's pixel there added up ("" when
# the pixel is not read). The point is in the 384 x 216 picture, scaled to the shot's width.
brightness() {
    width=$(grep -F "\"shot\":\"$1\"" "$records" | head -n 1 | sed -n 's/.*"width":\([0-9]*\).*/\1/p')
    [ -n "$width" ] || return 0
    rgba=$("$probe" --pixel "$work/$1" $(($2 * width / 384)) $(($3 * width / 384)) 2>/dev/null) || return 0
    case "$rgba" in
    [0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]) ;;
    *) return 0 ;;
    esac
    echo $((0x$(echo "$rgba" | cut -c1-2) + 0x$(echo "$rgba" | cut -c3-4) + 0x$(echo "$rgba" | cut -c5-6)))
}
sed -n 's/^# brighter: *//p' "$script" >"$work/brighter"
while read -r file x1 y1 x2 y2; do
    lit=$(brightness "$file" "$x1" "$y1")
    beside=$(brightness "$file" "$x2" "$y2")
    if [ -z "$lit" ] || [ -z "$beside" ]; then
        fail "$file: pixel ($x1, $y1) or ($x2, $y2) could not be read"
    elif [ "$lit" -le "$beside" ]; then
        fail "$file: pixel ($x1, $y1) (brightness $lit) is not brighter than ($x2, $y2) (brightness $beside)"
    fi
done <"$work/brighter"

sed -n 's/^# near-centre: *//p' "$script" >"$work/near"
while read -r file radius colour; do
    got=$("$probe" --near-centre "$work/$file" "$radius" "$colour" 2>&1)
    case "$got" in
    '' | *[!0-9]*) fail "$file near its centre: $got" ;;
    0) fail "$file has no $colour within $radius pixels of its centre" ;;
    esac
done <"$work/near"

if [ "$expected_code" -eq 0 ] && grep -q "ERROR!!!\|game_probe:\|script error" "$log"; then
    fail "the run reported an error"
fi

if [ "$status" -ne 0 ]; then
    echo "---- output"
    cat "$log"
    echo "---- records"
    cat "$records"
fi
exit "$status"
