# Everyday commands. `make demo` prints the shipped examples; `make test` runs every test.
JOBS ?= $(shell nproc)
RELEASE := build/release
ASAN := build/asan
FUZZB := build/fuzz
BENCHB := build/bench
TSAN := build/tsan
INSTALLB := build/install
PREFIX ?= /usr/local
NOEXC := build/no-exceptions
FUZZ_SECONDS ?= 30
FUZZ_LONG_SECONDS ?= 300
FUZZ_JOBS ?= 1

.PHONY: all deps build install asan-build demo test test-release test-asan test-tsan test-no-exceptions fuzz fuzz-build fuzz-smoke bench clean

all: build

deps:
	@./scripts/install-deps.sh

$(RELEASE)/build.ninja: Makefile | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN5_WERROR=ON

# compile_commands.json at the top of the tree is for clangd and clang-tidy.
build: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	@ln -sfn $(RELEASE)/compile_commands.json compile_commands.json

# The library, its header, the tarn5 program and the driver's data files under $(PREFIX)
# (DESTDIR=... for a staged install). The library looks for the data files there.
install: deps
	cmake -S . -B $(INSTALLB) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN5_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(INSTALLB) -j $(JOBS)
	cmake --install $(INSTALLB)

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

# The library and the thread tests alone, under ThreadSanitizer.
$(TSAN)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN5_TSAN=ON -DTARN5_TESTS=OFF -DTARN5_TOOLS=OFF -DTARN5_WERROR=ON

test-tsan: $(TSAN)/build.ninja
	cmake --build $(TSAN) -j $(JOBS) --target test_threads
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j $(JOBS)

# The library alone, built without exceptions: it must compile so, and throw nothing.
$(NOEXC)/build.ninja: | deps
	cmake -S . -B $(NOEXC) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN5_TESTS=OFF -DTARN5_TOOLS=OFF -DCMAKE_CXX_FLAGS=-fno-exceptions

test-no-exceptions: deps $(NOEXC)/build.ninja
	cmake --build $(NOEXC) -j $(JOBS) --target tarn5um
	./scripts/check-no-throw.sh $(NOEXC)/libtarn5um.so
	./scripts/check-exports.sh $(NOEXC)/libtarn5um.so

test: test-release test-asan test-tsan test-no-exceptions fuzz-smoke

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
