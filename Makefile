# The two commands a new user runs: `make run` and `make test`.
#
# `make run` builds the planner optimised, without assertions, in build/.
# `make test` builds everything (tests and benchmarks) in build-test/ with the
# assertions of the code left on, failing on any compiler warning, and runs every test
# there.
# `make bench` builds the benchmarks optimised in build/ (run them by hand there).
# `make test SANITIZE=1` builds into build-sanitize/ with the address and
# undefined-behaviour sanitizers and runs the whole suite there; the first report
# ends the test that caused it. Suppressions for system libraries: tools/sanitize/.
# It compiles every source alone (no unity batches, no precompiled headers), which
# also shows a source that misses an include; its warnings are shown, not failed on
# (the instrumented code is another compiler mode than the one kept free of them).
SANITIZE ?= 0
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RUN_DIR := build
ifeq ($(SANITIZE),1)
TEST_DIR := build-sanitize
TEST_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVX_ASSERTS=ON -DOVX_SANITIZE=ON -DOVX_BUILD_BENCH=OFF \
              -DOVX_UNITY_BUILD=OFF -DOVX_PCH=OFF -DOVX_WERROR=OFF
TEST_ENV := $(shell ./tools/sanitize/options.sh)
else
TEST_DIR := build-test
TEST_FLAGS := -DCMAKE_BUILD_TYPE=Release -DOVX_ASSERTS=ON -DOVX_SANITIZE=OFF -DOVX_BUILD_BENCH=ON -DOVX_WERROR=ON
TEST_ENV :=
endif
RUN_FLAGS := -DCMAKE_BUILD_TYPE=Release -DOVX_ASSERTS=OFF -DOVX_SANITIZE=OFF -DOVX_BUILD_BENCH=ON -DOVX_WERROR=OFF

.PHONY: run test bench setup clean

setup:
	@./tools/setup.sh

run: setup
	@cmake -S . -B $(RUN_DIR) -G Ninja $(RUN_FLAGS) >/dev/null
	@cmake --build $(RUN_DIR) --parallel $(JOBS) --target ovx
	./$(RUN_DIR)/ovx/ovx $(ARGS)

bench: setup
	@cmake -S . -B $(RUN_DIR) -G Ninja $(RUN_FLAGS) >/dev/null
	@cmake --build $(RUN_DIR) --parallel $(JOBS)

test: setup
	@cmake -S . -B $(TEST_DIR) -G Ninja $(TEST_FLAGS) >/dev/null
	@cmake --build $(TEST_DIR) --parallel $(JOBS)
	@$(TEST_ENV) ./tools/run-tests.sh $(TEST_DIR) $(JOBS)

clean:
	rm -rf build build-test build-sanitize
