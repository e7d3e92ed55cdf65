#!/bin/bash
# Runs libFuzzer campaigns of the targets fuzz/build.sh made, one after another, at most
# FUZZ_PARALLEL (default 2) at a time, each for the given minutes on a scratch copy of its
# seed corpus (fuzz/corpus/<name> is never written). Each campaign's log goes to
# <build>/logs/<name>.log; the summary line gives the executions per second, the edge
# coverage and whether it ended clean (crash and leak reproducers stay in <build>/crashes).
#
#   fuzz/run.sh [minutes] [target names...]     (default: 10 minutes, every built target)
#
# FUZZ_BUILD names the build folder (default build-fuzz); FUZZ_RSS_MB the memory limit of
# one campaign (default 2048).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
minutes=${1:-10}
[ $# -gt 0 ] && shift
parallel=${FUZZ_PARALLEL:-2}
rss=${FUZZ_RSS_MB:-2048}

targets=$*
if [ -z "$targets" ]; then
    for exe in "$build"/*_fuzz; do
        [ -x "$exe" ] && targets="$targets $(basename "$exe" _fuzz)"
    done
fi
mkdir -p "$build/logs" "$build/crashes" "$build/work"

campaign() {
    name=$1
    work="$build/work/$name"
    rm -rf "$work" && mkdir -p "$work" && cp -r "$root/fuzz/corpus/$name/." "$work/"
    log="$build/logs/$name.log"
    if "$build/${name}_fuzz" -max_total_time=$((minutes * 60)) -rss_limit_mb="$rss" -print_final_stats=1 \
        -artifact_prefix="$build/crashes/${name}-" "$work" >"$log" 2>&1; then
        result=clean
    else
        result="FAILED (see $log)"
    fi
    execs=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
    echo "$name: ${execs:-?} exec/s, coverage ${cov:-?} edges, $result"
}

running=0
for name in $targets; do
    campaign "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait
