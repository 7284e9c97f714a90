# Thin wrapper over CMake. `make run` opens the sample book; `make test` runs every test.
BUILD ?= build
# Where `make install` puts the program; DESTDIR stages it under another root.
PREFIX ?= /usr/local
DESTDIR ?=
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = line_reader_target config_target key_decoder_target input_stream_target epub_package_target

SOAK_MINUTES ?= 10
SOAK_SEED ?=

.PHONY: all deps configure build run test test-asan bench soak fuzz install uninstall package screenshots clean

all: build

# What is installed: building and running (`make run`), or that and what
# the tests, benchmarks and fuzzers need; prerequisites inherit the choice.
DEPS_GROUPS = build
test test-asan bench soak package screenshots: DEPS_GROUPS = build test
fuzz: DEPS_GROUPS = fuzz

deps:
	@scripts/install-deps.sh $(DEPS_GROUPS)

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

# Each libFuzzer target for FUZZ_SECONDS, with clang; the corpora are kept in
# $(FUZZ_BUILD)/corpus/TARGET between runs. Not part of `make test`, which
# runs every target briefly on seeded random inputs.
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DPAGEHAVEN_LIBFUZZER=ON -DPAGEHAVEN_E2E=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS) -- --no-print-directory
	@failed=; for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target; \
	  echo "fuzz: $$target for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/$$target- $(FUZZ_BUILD)/corpus/$$target >$(FUZZ_BUILD)/$$target.log 2>&1 || \
	    failed="$$failed $$target"; \
	  grep -E '^(Done|SUMMARY|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' $(FUZZ_BUILD)/$$target.log; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzz: findings in$$failed: see $(FUZZ_BUILD)/TARGET.log and $(FUZZ_BUILD)/TARGET-crash-*"; exit 1; fi

install: build
	@scripts/install.sh "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# Removes exactly what `make install` put under DESTDIR/PREFIX, as recorded
# in PREFIX/share/pagehaven; `make clean` does not touch that record.
uninstall:
	@scripts/uninstall.sh "$(PREFIX)" "$(DESTDIR)" "$(BUILD)"

# A Debian package of the program, its manual page and the sample book.
package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/package/*.deb

# The README's pictures of the menu and a chapter, from a real run in tmux.
screenshots: build
	@scripts/screenshots.sh "$(BUILD)" docs

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
