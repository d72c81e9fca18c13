# make run    installs what is missing, builds the UI and the core, starts wexa
# make test   the same set-up, then every test: native (sanitizers), transcripts, Vitest, end-to-end
# make bench  builds and runs the benchmarks, printing figures
# make fuzz   builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60)
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
REL   := build/release
ASAN  := build/asan
FUZZ  := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: run test bench fuzz setup ui ui-harness core core-asan core-test test-native test-unit test-e2e clean

setup:
	@bash scripts/setup.sh

ui: setup
	@npx vite build --config ui/vite.config.ts --logLevel warn

ui-harness: ui
	@WEXA_HARNESS=1 npx vite build --config ui/vite.config.ts --logLevel warn

core: ui
	@cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(REL) -j $(JOBS)

core-asan: ui
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXA_SANITIZE=ON -DWEXA_GTK=OFF >/dev/null
	@ninja -C $(ASAN) -j $(JOBS)

run: core
	@bash scripts/run.sh

# One process per test suite; a suite's tests run one after another, so it gets a longer limit.
test-native: core-asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 1800

# The type check covers the UI, its harness pages and the end-to-end suites, which Vitest runs
# without checking types.
test-unit: setup
	@npx svelte-check --tsconfig ./tsconfig.json --threshold error
	@npx vitest run --config ui/vitest.config.ts

# The test builds embed the UI with its harness pages and add the test-only commands. Only the
# programs the end-to-end and desktop tests start are built: the unit tests and the benchmarks
# are the sanitizer build's and `make bench`'s.
core-test: ui ui-harness
	@cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(REL) -j $(JOBS) wexa-headless wexa-headless-test wexa wexa-test

test-e2e: core-test
	@bash scripts/test-e2e.sh

test: test-native test-unit test-e2e

bench: core core-test
	@bash scripts/bench.sh

# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer needs clang; GCC builds replay
# the corpora in `make test`.
fuzz: setup
	@cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	  -DWEXA_FUZZ=ON -DWEXA_GTK=OFF >/dev/null
	@ninja -C $(FUZZ) -j $(JOBS) fuzz_targets
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh $(FUZZ)

clean:
	rm -rf build ui/dist ui/dist-harness
