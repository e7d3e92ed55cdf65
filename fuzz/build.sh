#!/bin/sh
# Builds the libFuzzer executables: a clang build of the runner instrumented for coverage
# (-fsanitize=fuzzer-no-link,address) with RUNNER_BUILD_FUZZ on, which links each
# fuzz/<name>_fuzz.cpp against the runner with -fsanitize=fuzzer. The ordinary build never
# needs this: each target's replay test runs its seed corpus there.
#
#   fuzz/build.sh [build dir] [target names...]     (default: build-fuzz, every target)
#   build-fuzz/json_fuzz -max_total_time=300 fuzz/corpus/json
#
# FUZZ_JOBS sets the build's parallel jobs (default 2).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-fuzz}" && cd "${1:-$root/build-fuzz}" && pwd)
[ $# -gt 0 ] && shift
jobs=${FUZZ_JOBS:-2}
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address"

# The project's warnings end in -Werror after these flags, and clang warns where GCC does not:
# a launcher appends -Wno-error so the warnings are shown but do not stop this build.
mkdir -p "$build"
launcher="$build/no-werror"
printf '#!/bin/sh\nexec "$@" -Wno-error\n' >"$launcher"
chmod +x "$launcher"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DRUNNER_BUILD_TESTS=OFF -DRUNNER_BUILD_BENCH=OFF -DRUNNER_BUILD_FUZZ=ON \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null

targets=""
for name in "$@"; do targets="$targets ${name}_fuzz"; done
if [ -z "$targets" ]; then
    for source in "$root"/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" .cpp)
        targets="$targets $name"
    done
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets
