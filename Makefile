# The two commands a new user runs: `make run` and `make test`.
#
# `make test SANITIZE=1` builds into its own folder (build-sanitize) with the address
# and undefined-behaviour sanitizers and runs the whole suite there; the first report
# ends the test that caused it. Suppressions for system libraries: tools/sanitize/.
SANITIZE ?= 0
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ifeq ($(SANITIZE),1)
BUILD_TYPE ?= RelWithDebInfo
BUILD_DIR ?= build-sanitize
CONFIGURE_FLAGS := -DOVX_SANITIZE=ON -DOVX_BUILD_BENCH=OFF
TEST_ENV := $(shell ./tools/sanitize/options.sh)
else
BUILD_TYPE ?= Release
BUILD_DIR ?= build
CONFIGURE_FLAGS := -DOVX_SANITIZE=OFF
TEST_ENV :=
endif

.PHONY: run test setup configure build clean

setup:
	@./tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CONFIGURE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	$(TEST_ENV) ./$(BUILD_DIR)/ovx/ovx $(ARGS)

test: build
	@$(TEST_ENV) ./tools/run-tests.sh $(BUILD_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
