# Thin wrapper around CMake.  `make demo` and `make test` work on a fresh Debian machine.
JOBS ?= $(shell nproc)
# Ninja when it is there, but never switch the generator of an existing build tree.
gen = $$( [ -f $(1)/CMakeCache.txt ] || ! command -v ninja >/dev/null 2>&1 || echo "-G Ninja" )

.PHONY: all setup build asan tsan demo test bench fuzz install package clean

all: build

setup:
	@scripts/setup-deps.sh

build: setup
	@cmake -S . -B build $(call gen,build) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j $(JOBS)

asan: setup
	@cmake -S . -B build-asan $(call gen,build-asan) -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DUFM_SANITIZE=ON -DUFM_BENCHMARKS=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)

# The tests of the threaded code built with GCC's ThreadSanitizer and run;
# a race stops its test with the report.  The programs' replacement of
# operator new (src/flat/large_allocations.cpp) keeps the sanitizer's in
# such a build, and none of these tests links it.
TSAN_TESTS = test_common test_model test_loops_scans test_loops_cutting test_analysis_paths test_import
TSAN_OPTIONS ?= halt_on_error=1 second_deadlock_stack=1
space := $(subst ,, )
tsan: setup
	@cmake -S . -B build-tsan $(call gen,build-tsan) -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_CXX_FLAGS=-fsanitize=thread" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" -DUFM_BENCHMARKS=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	@cd build-tsan && TSAN_OPTIONS="$(TSAN_OPTIONS)" ctest --output-on-failure -j $(JOBS) -L '^($(subst $(space),|,$(TSAN_TESTS)))$$'

demo: build
	@cd examples && ../build/bin/loopcut counter.ufm

test: build asan
	@cd build && ctest --output-on-failure -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

# `make install PREFIX=/opt/ufmkit`: bin/, share/ufmkit/, share/doc/ufmkit/.
PREFIX ?= /usr/local
install: build
	@cmake --install build --prefix $(PREFIX)

# `make package`: a Debian package of the same files, in build/.
package: build
	@cd build && cpack

bench: build
	@scripts/setup-deps.sh --bench
	@bench/run.sh

# Every fuzz target for FUZZ_SECONDS each (default 60), built with clang's libFuzzer.
FUZZ_SECONDS ?= 60
fuzz: setup
	@scripts/setup-deps.sh --fuzz
	@cmake -S . -B build-fuzz $(call gen,build-fuzz) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" -DUFM_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh build-fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz
