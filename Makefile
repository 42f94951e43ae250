# The two set-up commands: `make run` builds the bundle and starts the editor,
# `make test` builds it and runs every test under a virtual X display.
BUILD_DIR ?= build
JOBS ?= 2
# The bundle that `make run` starts. It lives outside the build folder, so
# `make clean` never reaches the user's settings and saved materials.
RUN_DIR ?= bundle
# Where `make install` lays out the bundle.
PREFIX ?= /opt/nightquill-material-editor

.PHONY: all deps configure build run install test bench clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cmake --install $(BUILD_DIR) --prefix $(abspath $(RUN_DIR))
	scripts/run $(RUN_DIR)

install: build
	cmake --install $(BUILD_DIR) --prefix $(abspath $(PREFIX))

test: build
	scripts/test $(BUILD_DIR)

bench: build
	scripts/bench $(BUILD_DIR)

# Removes the build only; the bundle in $(RUN_DIR) and its user files stay.
clean:
	rm -rf $(BUILD_DIR)
