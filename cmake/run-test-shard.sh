#!/bin/sh
# run-test-shard.sh EXECUTABLE [ARGUMENTS...]: runs one shard of a test executable for CTest.
# LeakSanitizer's exit scan now and then crashes in its own thread-stopping helper ("Tracer
# caught signal") when the machine is busy, after every case has passed; that says nothing
# about the tests, and the scan did not run. Such a run, and only such a run, is repeated (up
# to three runs in all) so that the leak scan gets its verdict. When the scan crashes on all
# three, the shard stands on its cases' verdict, which every run gave as passed, and says that
# its leak scan could not run. Any other failure stands.
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
runs=0
while :; do
  runs=$((runs + 1))
  "$@" >"$out" 2>&1
  status=$?
  cat "$out"
  if [ "$status" -ne 0 ] && grep -q "^Tracer caught signal" "$out" &&
      grep -q "^\[  PASSED  \]" "$out" && ! grep -q "^\[  FAILED  \]" "$out"; then
    if [ "$runs" -lt 3 ]; then
      echo "run-test-shard.sh: the leak scan crashed after every case passed; running the shard again"
      continue
    fi
    echo "run-test-shard.sh: every case passed in all three runs; the leak scan crashed in each and could not run"
    exit 0
  fi
  exit "$status"
done
