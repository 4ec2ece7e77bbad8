# The two commands that do all set-up on a fresh machine: `make run` and `make test`.
#   SANITIZE=1   AddressSanitizer + UndefinedBehaviorSanitizer (CI turns it on)
#   TSAN=1       ThreadSanitizer
#   RUN_ARGS=... options for the client in `make run`
SHELL := /bin/bash
# Compile jobs are bounded by free memory as well as cores (scripts/jobs.sh); tests use every core.
JOBS ?= $(shell bash scripts/jobs.sh)
TEST_JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?= 0
TSAN ?= 0
ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-asan
else ifeq ($(TSAN),1)
BUILD_DIR ?= build-tsan
else
BUILD_DIR ?= build
endif
RUN_ARGS ?= --fixed-step --seconds 1800
# What the road of `make run` runs (scripts/run.sh): the client, which links the play driver, and
# the stand-in servers. The suite, its tools and the benchmarks build with `make test` and `make bench`.
RUN_TARGETS := brinzel devserver
FUZZ_SECONDS ?= 20

.PHONY: deps configure build run test bench fuzz clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DBRINZEL_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) \
	    -DBRINZEL_TSAN=$(if $(filter 1,$(TSAN)),ON,OFF) > $(BUILD_DIR).configure.log \
	    || { cat $(BUILD_DIR).configure.log; exit 1; }

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)
	@BUILD_DIR=$(BUILD_DIR) bash scripts/run.sh $(RUN_ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 300

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINZEL_TESTS=OFF > build-bench.configure.log \
	    || { cat build-bench.configure.log; exit 1; }
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# libFuzzer targets, built with clang, each run for FUZZ_SECONDS.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINZEL_FUZZ=ON \
	    -DBRINZEL_BENCH=OFF > build-fuzz.configure.log || { cat build-fuzz.configure.log; exit 1; }
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz build-*.configure.log build.configure.log
