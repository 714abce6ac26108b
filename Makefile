# The two commands a new user runs: `make run` and `make test`.
BUILD_TYPE ?= Release
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test setup configure build clean

setup:
	@./tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

run: build
	./$(BUILD_DIR)/ovx/ovx $(ARGS)

test: build
	@./tools/run-tests.sh $(BUILD_DIR) $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
