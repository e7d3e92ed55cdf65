#!/bin/sh
# Builds the game's world twice from its sources, each time into a folder of its own, and
# checks that both builds wrote the same bytes: the art, the music and ambience streams, the
# data file and the packed content file. A build that depends on the time, the folder it runs
# in or the order of a hash table shows here.
#
#   world_reproducible.sh MKDATAFILE MAKE_WORLD_ART MKCONTENT MAKE_TEST_OGG PROJECT CONTENT TRACKS
#
# TRACKS lists the streamed tracks the build encodes, one "FILE HZ MILLISECONDS" a line.
set -eu
mkdatafile=$1 art=$2 mkcontent=$3 ogg=$4 project=$5 content=$6 tracks=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
    out="$work/$1"
    mkdir -p "$out/art" "$out/game"
    "$art" "$out/art" >/dev/null
    while read -r file hz ms; do
        [ -n "$file" ] && "$ogg" tone "$out/game/$file" "$hz" "$ms" >/dev/null
    done <"$tracks"
    "$mkdatafile" build "$project" -o "$out/game" --name game.win --assets "$out/art" >/dev/null
    "$mkcontent" "$content" -o "$out/game" >/dev/null
}

build first
build second
status=0
for file in $(cd "$work/first" && find . -type f | sort); do
    if ! cmp -s "$work/first/$file" "$work/second/$file"; then
        echo "differs between two builds: $file"
        status=1
    fi
done
count=$(cd "$work/first" && find . -type f | wc -l)
[ "$count" -eq "$(cd "$work/second" && find . -type f | wc -l)" ] || { echo "the builds wrote different files"; status=1; }
for must in game/game.win game/data_external; do
    [ -s "$work/first/$must" ] || { echo "not written: $must"; status=1; }
done
[ "$status" -eq 0 ] && echo "two builds of the world are identical: $count files"
exit "$status"
