# Everyday commands. `make demo` prints the shipped examples; `make test` runs every test.
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
FUZZB := build/fuzz
BENCHB := build/bench
FUZZ_SECONDS ?= 30
FUZZ_LONG_SECONDS ?= 300
FUZZ_JOBS ?= 1

.PHONY: all deps build asan-build demo test test-release test-asan fuzz fuzz-build fuzz-smoke bench clean

all: build

deps:
	@./scripts/install-deps.sh

$(RELEASE)/build.ninja: Makefile | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN5_WERROR=ON

# compile_commands.json at the top of the tree is for clangd and clang-tidy.
build: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	@ln -sfn $(RELEASE)/compile_commands.json compile_commands.json

$(ASAN)/build.ninja: Makefile | deps
	CC=clang CXX=clang++ cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN5_SANITIZE=ON -DTARN5_WERROR=ON

asan-build: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)

demo: build
	@./scripts/demo.sh $(RELEASE)/bin/tarn5

test-release: build
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)

test-asan: asan-build
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-asan fuzz-smoke

$(FUZZB)/build.ninja: Makefile | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZB) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN5_SANITIZE=ON -DTARN5_FUZZ=ON -DTARN5_TESTS=OFF -DTARN5_WERROR=ON

fuzz-build: deps $(FUZZB)/build.ninja
	cmake --build $(FUZZB) -j $(JOBS)

# Each fuzzer for a bounded time; a finding fails the run.
fuzz-smoke: fuzz-build
	@./scripts/run-fuzzers.sh $(FUZZB)/fuzzers $(FUZZ_SECONDS)

# Longer: `make fuzz FUZZ_LONG_SECONDS=3600 FUZZ_JOBS=4` for an hour on four cores.
fuzz: fuzz-build
	@./scripts/run-fuzzers.sh $(FUZZB)/fuzzers $(FUZZ_LONG_SECONDS) $(FUZZ_JOBS)

$(BENCHB)/build.ninja: | deps
	cmake -S . -B $(BENCHB) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN5_BENCH=ON -DTARN5_TESTS=OFF

bench: deps $(BENCHB)/build.ninja
	cmake --build $(BENCHB) -j $(JOBS)
	@./scripts/run-bench.sh $(BENCHB)/bench

clean:
	rm -rf build out compile_commands.json
