# The two set-up commands: `make run` and `make test`. Everything else is for developers.
JOBS := $(shell nproc)
GEN := -G Ninja

.PHONY: run test deps bench tsan clean

deps:
	@scripts/install-deps

# Release build of the runner, then run it on the bundled demo game's data file.
run: deps
	cmake -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_BUILD_TESTS=OFF
	cmake --build build/release -j$(JOBS)
	cd build/release && ./runner

# AddressSanitizer + UndefinedBehaviorSanitizer build, every test in parallel. Line tables
# (-g1) are all the sanitizers' reports need, and compile a quarter faster than full debug
# information.
test: deps
	cmake -S . -B build/asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
	  -DRUNNER_SANITIZE=address,undefined
	cmake --build build/asan -j$(JOBS)
	cd build/asan && ctest --output-on-failure -j$(JOBS)

# ThreadSanitizer build of the tests that start threads (label "threads").
tsan: deps
	cmake -S . -B build/tsan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DRUNNER_SANITIZE=thread
	cmake --build build/tsan -j$(JOBS)
	cd build/tsan && ctest --output-on-failure -j$(JOBS) -R 'Thread|Job|Stress'

# Benchmarks are never part of `make test`.
bench: deps
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_BUILD_TESTS=OFF -DRUNNER_BUILD_BENCH=ON
	cmake --build build/bench -j$(JOBS)
	@for b in build/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
