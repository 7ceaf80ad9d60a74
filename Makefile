# Purrlot: every developer and CI command. Each target installs what is missing first.
#   make run            build and start the program
#   make test           build, check the layers and that install-deps.sh installs every package
#                       the build used, and run every test (X tests under Xvfb)
#   make test SANITIZE=1  the same with AddressSanitizer and UBSan, in build-asan/
#   make test-core SANITIZE=1  only the core library's tests (no display, no program), sanitized
#   make fuzz           build the fuzz targets (clang, build-fuzz/) and run each for FUZZ_SECONDS
#   make bench          build and run the benchmarks (release build, build-bench/)
#   make install        build and install the program, its menu entry and its icon under
#                       PREFIX (~/.local unless given: PREFIX=/usr/local as root); DESTDIR stages
#   make uninstall      remove exactly what make install put under PREFIX

SANITIZE ?= 0
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 15
PREFIX ?= $(HOME)/.local

ifeq ($(SANITIZE),1)
BUILD_DIR := build-asan
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DPURRLOT_SANITIZE=ON
else
BUILD_DIR := build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: deps configure build program run test test-core fuzz bench install uninstall clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program and what `make install` puts beside it, without the tests and their tools.
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target purrlot purrlot_icons

run: program
	@bash scripts/run.sh $(BUILD_DIR)

# The layering grep, the package check and the fuzzers run first so that ctest's summary
# closes the output. The package check reads what the build folder used, so it follows a build.
test: build
	@bash scripts/check-layers.sh
	@bash scripts/check-packages.sh $(BUILD_DIR)
	@$(MAKE) --no-print-directory fuzz
	@bash scripts/run-tests.sh $(BUILD_DIR) $(JOBS)

# The tests of the core library alone, which need neither the program nor a display: what CI
# runs with the sanitizers beside the whole `make test`, within its time.
test-core: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tests/core/all
	@cd $(BUILD_DIR)/tests/core && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 300

fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	       -DPURRLOT_BUILD_TESTS=OFF -DPURRLOT_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/check-packages.sh build-fuzz
	@bash scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPURRLOT_BUILD_TESTS=OFF \
	       -DPURRLOT_BUILD_BENCH=ON > /dev/null
	@cmake --build build-bench -j $(JOBS)
	@bash scripts/check-packages.sh build-bench
	@bash scripts/run-bench.sh build-bench

install: program
	@cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	@cmake -DPREFIX="$(PREFIX)" -P src/app/install/Uninstall.cmake

clean:
	rm -rf build build-asan build-bench build-fuzz
