# Top-level commands: make run, make test, make bench (SAN=1: address and undefined-behaviour
# sanitizers; TSAN=1: thread sanitizer), make fuzz.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

# WERROR=1: every compiler warning is an error (CI builds so). Such a build has a folder of
# its own (build-werror, build-san-werror, ...), so that switching between it and the usual
# build recompiles nothing.
WERROR ?= 0
WERROR_FLAG = -DKV_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)
WERROR_SUFFIX = $(if $(filter 1,$(WERROR)),-werror,)

ifeq ($(SAN),1)
BUILD_DIR ?= build-san$(WERROR_SUFFIX)
CMAKE_EXTRA = -DKV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else ifeq ($(TSAN),1)
BUILD_DIR ?= build-tsan$(WERROR_SUFFIX)
CMAKE_EXTRA = -DKV_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
BUILD_DIR ?= build$(WERROR_SUFFIX)
CMAKE_EXTRA = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
endif

# make fuzz: every libFuzzer target of tests/fuzz, built with clang in its own folder and run
# FUZZ_SECONDS each against its seeds; stops at the first finding and keeps its input.
FUZZ_SECONDS ?= 60
FUZZ_DIR ?= build-fuzz

.PHONY: all deps configure build test bench run fuzz clean

all: build

# The packages of the target asked for (scripts/install-deps.sh): `make run` the program's
# only, `make test` the tests' too, `make bench` the benchmarks' too.
DEPS_SET ?=
run: DEPS_SET = --program
test: DEPS_SET = --test
bench: DEPS_SET = --bench

deps:
	@bash scripts/install-deps.sh $(DEPS_SET)

# The tests are configured once GoogleTest is there, the benchmarks once Google Benchmark is.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_EXTRA) $(WERROR_FLAG) >/dev/null

# Everything but the benchmarks (built by `make bench`).
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The sanitizers read their suppressions from the files of tests/ (lsan.supp: leaks of the
# system's libraries; tsan.supp: Qt's own threads).
SAN_OPTIONS_ENV = LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp die_after_fork=0"

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen $(SAN_OPTIONS_ENV) ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kv_benchmarks
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# The program and its noise plug-ins only (KV depends on them); tests and benchmarks are
# built by `make test` and `make bench`. With SAN=1 or TSAN=1 the program runs with the
# suppressions the tests use.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target KV
	@$(SAN_OPTIONS_ENV) $(BUILD_DIR)/KV $(ARGS)

fuzz:
	@bash scripts/install-deps.sh --fuzz
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF -DKV_BUILD_GUI=OFF \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target kv_fuzz
	@bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build build-san build-tsan build-werror build-san-werror build-tsan-werror build-fuzz build-clang
