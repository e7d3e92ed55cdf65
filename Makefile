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

# ThreadSanitizer build, then the test cases that start threads (picked by case name: CTest
# runs whole shards, which mix threaded and plain cases).
TSAN_CASES := *Thread*:*Job*:*Stress*
tsan: deps
	cmake -S . -B build/tsan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
	  -DRUNNER_SANITIZE=thread
	cmake --build build/tsan -j$(JOBS)
	cd build/tsan && status=0; for t in test_*; do [ -f "$$t" ] && [ -x "$$t" ] || continue; \
	  ./$$t --gtest_filter='$(TSAN_CASES)' --gtest_brief=1 || status=1; done; exit $$status

# Benchmarks are never part of `make test`.
bench: deps
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_BUILD_TESTS=OFF -DRUNNER_BUILD_BENCH=ON
	cmake --build build/bench -j$(JOBS)
	@for b in build/bench/bench_*; do echo "== $$b"; $$b; done
	@echo "== bench/idle_cpu.py"; python3 bench/idle_cpu.py --build build/bench --runs 3
	@echo "== bench/world_start.py"; python3 bench/world_start.py

clean:
	rm -rf build
