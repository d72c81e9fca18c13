# make run    installs what is missing, builds the UI and the core, starts wexa
# make test   the same set-up, then every test: native (sanitizers), transcripts, Vitest, end-to-end
# make bench  builds and runs the benchmarks, printing figures
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
REL   := build/release
ASAN  := build/asan

.PHONY: run test bench setup ui ui-harness core core-asan core-test test-native test-unit test-e2e clean

setup:
	@bash scripts/setup.sh

ui: setup
	@npx vite build --config ui/vite.config.ts --logLevel warn

ui-harness: setup
	@WEXA_HARNESS=1 npx vite build --config ui/vite.config.ts --logLevel warn

core: ui
	@cmake -S . -B $(REL) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(REL) -j $(JOBS)

core-asan: ui
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWEXA_SANITIZE=ON -DWEXA_GTK=OFF >/dev/null
	@ninja -C $(ASAN) -j $(JOBS)

run: core
	@bash scripts/run.sh

test-native: core-asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

test-unit: setup
	@npx vitest run --config ui/vitest.config.ts

# The test builds embed the UI with its harness pages and add the test-only commands.
core-test: core ui-harness
	@ninja -C $(REL) -j $(JOBS) wexa-headless-test wexa-test

test-e2e: core-test
	@bash scripts/test-e2e.sh

test: test-native test-unit test-e2e

bench: core-test
	@bash scripts/bench.sh

clean:
	rm -rf build ui/dist ui/dist-harness
