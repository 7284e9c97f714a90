# Thin wrapper over CMake. `make run` opens the sample book; `make test` runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

SOAK_MINUTES ?= 10
SOAK_SEED ?=

.PHONY: all deps configure build run test test-asan bench soak install clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: build
	$(BUILD)/pagehaven examples/sample-book

test: build test-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPAGEHAVEN_SANITIZE=ON -DPAGEHAVEN_E2E=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_test_programs -- --no-print-directory
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	bash bench/run.sh $(BUILD)

# A seeded random-key run of the sanitizer build for SOAK_MINUTES; not part of `make test`.
soak: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPAGEHAVEN_SANITIZE=ON -DPAGEHAVEN_E2E=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target pagehaven -- --no-print-directory
	bash scripts/soak.sh -m $(SOAK_MINUTES) -b $(ASAN_BUILD) $(if $(SOAK_SEED),-s $(SOAK_SEED))

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
