# The two set-up commands: `make run` builds the bundle and starts the editor,
# `make test` builds it and runs every check: the test suite built by gcc, the
# same suite built by clang under AddressSanitizer and UBSan, and a short run
# of every fuzz target (built in that same clang tree).
#
# For developers: `make check` checks the sources' layout (scripts/check-format)
# and runs the test suite, `make format` lays the sources out, `make test-sanitize`
# the sanitizer suite, `make fuzz-smoke` a short fuzz run and `make fuzz` a long
# one (FUZZ_SECONDS per target), `make bench` the benchmarks (built only then).
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= 2
FUZZ_SECONDS ?= 1200
FUZZ_SMOKE_SECONDS ?= 30
# The short run fuzzes as many targets at once as there are processors.
FUZZ_SMOKE_JOBS ?= $(JOBS)
BENCH ?= OFF
# The bundle that `make run` starts. It lives outside the build folder, so
# `make clean` never reaches the user's settings and saved materials.
RUN_DIR ?= bundle
# Where `make install` lays out the bundle.
PREFIX ?= /opt/nightquill-material-editor
# Where `make install-desktop` puts the file managers' entries (under share/).
DESKTOP_PREFIX ?= /usr/local
# Compiler warnings stop every build made here, as they stop CI's. A newer
# compiler's new warning can be let through with `make build WERROR=OFF`.
WERROR ?= ON

.PHONY: all deps configure build run install install-desktop test check bench clean \
	build-sanitize test-sanitize build-fuzz fuzz fuzz-smoke format check-format

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNQ_WARNINGS_AS_ERRORS=$(WERROR) \
	  -DNQ_BUILD_BENCH=$(BENCH)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	cmake --install $(BUILD_DIR) --prefix $(abspath $(RUN_DIR))
	scripts/run $(RUN_DIR)

install: build
	cmake --install $(BUILD_DIR) --prefix $(abspath $(PREFIX))

# The bundle, then its MIME type, thumbnailer, desktop entry and icon.
install-desktop: install
	scripts/install-desktop $(abspath $(PREFIX)) $(abspath $(DESKTOP_PREFIX))

# One after the other, stopping at the first failure.
test:
	$(MAKE) check
	$(MAKE) test-sanitize
	$(MAKE) fuzz-smoke

check: check-format build
	scripts/test $(BUILD_DIR)

check-format: deps
	scripts/check-format

format: deps
	scripts/format

# clang, so that both compilers build everything with warnings as errors; -O1
# and line tables only: sanitizer reports keep their file and line while the
# build stays quick; assertions stay on. The fuzz targets are built here too.
build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
	  -DNQ_SANITIZE=ON -DNQ_FUZZ=ON -DNQ_BUILD_BENCH=OFF -DNQ_WARNINGS_AS_ERRORS=$(WERROR)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

test-sanitize: build-sanitize
	scripts/test-sanitize $(SANITIZE_DIR)

build-fuzz: build-sanitize

fuzz: build-sanitize
	scripts/fuzz $(SANITIZE_DIR) $(FUZZ_SECONDS)

fuzz-smoke: build-sanitize
	FUZZ_JOBS=$(FUZZ_SMOKE_JOBS) scripts/fuzz $(SANITIZE_DIR) $(FUZZ_SMOKE_SECONDS)

bench:
	$(MAKE) build BENCH=ON
	scripts/bench $(BUILD_DIR)

# Removes the build only; the bundle in $(RUN_DIR) and its user files stay.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
