# The two set-up commands: `make run` builds the bundle and starts the editor,
# `make test` builds it and runs every test under a virtual X display.
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: all deps configure build run test bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run $(BUILD_DIR)

test: build
	scripts/test $(BUILD_DIR)

bench: build
	scripts/bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
