# The two commands of the README:
#   make demo   builds the command-line tool and runs a search on bundled data
#   make test   builds the library and every test, and runs them all (also
#               under AddressSanitizer and UndefinedBehaviorSanitizer, and
#               the threaded tests under ThreadSanitizer)
# Also: make bench (benchmarks), make fuzz (libFuzzer harnesses), make clean.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
BUILD := build
ASAN_BUILD := build-asan
TSAN_BUILD := build-tsan

.PHONY: all deps configure build cli test test-plain test-asan test-tsan demo demo-build bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOOLSPLIT_WERROR=ON -DBOOLSPLIT_CLI=ON -DBOOLSPLIT_TESTS=ON >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

cli: configure
	cmake --build $(BUILD) -j $(JOBS) --target boolsplit_cli

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOOLSPLIT_WERROR=ON -DBOOLSPLIT_SANITIZE=ON -DBOOLSPLIT_CLI=OFF -DBOOLSPLIT_TESTS=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The tests that run searches on several threads, under ThreadSanitizer.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOOLSPLIT_WERROR=ON -DBOOLSPLIT_TSAN=ON -DBOOLSPLIT_CLI=OFF -DBOOLSPLIT_TESTS=ON >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_concurrent_searches test_parallel_search test_search_api test_process_group test_validation test_validation_pool test_fit_race test_fit_bootstrap test_fit_effects test_floors test_fit test_engine_equivalence test_search_plan
	ctest --test-dir $(TSAN_BUILD) --output-on-failure -R 'concurrent|parallel|search_api|process_group|validation|fit_race|fit_bootstrap|fit_effects|floors|test_fit$$|engine_equivalence|search_plan' -j $(JOBS)

test: test-plain test-asan test-tsan

# The demo needs the tool only (no GoogleTest); its build output goes to a
# log in the build folder, shown when the build fails.
demo-build:
	@scripts/install-deps.sh --tool
	@mkdir -p $(BUILD)
	@echo "Building the command-line tool (output in $(BUILD)/demo-build.log)"
	@{ cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOOLSPLIT_WERROR=ON -DBOOLSPLIT_CLI=ON -DBOOLSPLIT_TESTS=AUTO && \
	   cmake --build $(BUILD) -j $(JOBS) --target boolsplit_cli; } >$(BUILD)/demo-build.log 2>&1 || { cat $(BUILD)/demo-build.log; exit 1; }

demo: demo-build
	@echo; echo '$$ boolsplit search examples/planted.csv --response sbp'
	@$(BUILD)/cli/boolsplit search examples/planted.csv --response sbp
	@echo; echo '$$ boolsplit search examples/pbc.csv --time time --event died --balance 1'
	@$(BUILD)/cli/boolsplit search examples/pbc.csv --time time --event died --balance 1

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-bench build-fuzz

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBOOLSPLIT_BENCH=ON -DBOOLSPLIT_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Every libFuzzer harness of fuzz/ for FUZZ_SECONDS seconds each (needs
# clang and libclang-rt-14-dev: scripts/install-deps.sh --all).
fuzz: deps
	fuzz/run.sh --build build-fuzz --seconds $(FUZZ_SECONDS)
