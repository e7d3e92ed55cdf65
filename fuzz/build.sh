#!/bin/sh
# Builds the libFuzzer executables by hand: a clang build of runner_core instrumented for
# coverage (-fsanitize=fuzzer-no-link,address), then each fuzz/<name>_fuzz.cpp linked with
# -fsanitize=fuzzer,address. The ordinary build never needs this: each target's replay test
# runs its seed corpus there.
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
    -DRUNNER_BUILD_TESTS=OFF -DRUNNER_BUILD_BENCH=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "$jobs" --target runner_core runner_host datafile_writer

targets=$*
if [ -z "$targets" ]; then
    for source in "$root"/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" .cpp)
        # The game's files target runs on a loaded game: only its replay test runs it.
        [ "$name" = game_files_fuzz ] && continue
        targets="$targets ${name%_fuzz}"
    done
fi

libs=$(pkg-config --libs json-c libzip sdl2 libcurl zlib openssl)
for name in $targets; do
    echo "linking ${name}_fuzz"
    # shellcheck disable=SC2086
    clang++ -std=c++20 $flags -fsanitize=fuzzer -I "$root/runner" -I "$root/tools" \
        "$root/fuzz/${name}_fuzz.cpp" -o "$build/${name}_fuzz" \
        -Wl,--start-group "$build/librunner_core.a" "$build/librunner_host.a" "$build/libdatafile_writer.a" -Wl,--end-group \
        $libs -lgif -lpng -ljpeg -lbz2 -lpthread -ldl
done
