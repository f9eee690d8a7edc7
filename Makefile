# The two commands a newcomer runs on a fresh Debian machine: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: run test deps configure build build-program build-asan test-normal test-asan bench fuzz clean format

deps:
	@tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Just what `make run` needs: the program, the simulation library module it loads, the snapshot tool
# and the generated grammar tables they read; no test program. The folder is the one `make test` uses.
PROGRAM_TARGETS := VornalApplication twVornal vornal-view-snapshot
build-program: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORNAL_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The view of the example played to its end, drawn off-screen into $(BUILD)/view.png; then the
# application with the example open (without a display it plays the example on a virtual screen and
# writes $(BUILD)/screenshot.png).
run: build-program
	$(BUILD)/bin/vornal-view-snapshot examples/milling_cube.nc $(BUILD)/view.png
	@VornalApplication/shell/run-example.sh $(BUILD) examples/milling_cube.nc

test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# intercept_tls_get_addr=0: the runtime of GCC 12 can take a dynamic TLS block of a loaded library
# (the GL driver's) for an old glibc header and read past it; the leak checker's tracer then
# crashes at exit now and then, after every test has passed.
test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-normal test-asan

bench: deps
	@tools/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORNAL_BENCH=ON -DVORNAL_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

# Opt-in: builds the libFuzzer targets of fuzz/ with clang and runs each for FUZZ_SECONDS on a corpus
# kept in $(FUZZ_BUILD)/corpus, seeded from the generated seeds and the stored ones that
# fuzz/CMakeLists.txt names for the target (fuzz/seeds/, examples/; inputs that once failed stay there).
# The normal build replays the same seeds once in its tests.
# Inputs that crash land in $(FUZZ_BUILD)/artifacts and fail the target. Each target's executions per second are printed at the end.
fuzz: deps
	@tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNAL_FUZZ=ON \
	    -DVORNAL_TESTS=OFF $(CMAKE_ARGS) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/bin/fuzz_make_seeds $(FUZZ_BUILD)/seeds $(FUZZ_BUILD)/bin/parserDebugSymbols.bin
	@mkdir -p $(FUZZ_BUILD)/artifacts
	@set -e; rm -f $(FUZZ_BUILD)/rates; for f in $(FUZZ_BUILD)/bin/fuzz_*; do \
	    t=$$(basename $$f); [ "$$t" = fuzz_make_seeds ] && continue; \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$$t; \
	    dict=""; extra=""; [ "$$t" = fuzz_nc_file ] && extra=fuzz/fuzz_nc_translator.dict; \
	    if [ -f fuzz/$$t.dict ]; then \
	        cat fuzz/$$t.dict $$extra >$(FUZZ_BUILD)/$$t.dict; dict="-dict=$(FUZZ_BUILD)/$$t.dict"; fi; \
	    stored=$$(cat $(FUZZ_BUILD)/fuzz/$$t.seeds); \
	    echo "== $$t ($(FUZZ_SECONDS) s)"; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
	        -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- $$dict \
	        $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$$t $$stored 2>$(FUZZ_BUILD)/$$t.log \
	        || { tail -n 40 $(FUZZ_BUILD)/$$t.log; exit 1; }; \
	    grep -E '^Done' $(FUZZ_BUILD)/$$t.log || true; \
	    rate=$$(sed -n 's/^stat::average_exec_per_sec: *//p' $(FUZZ_BUILD)/$$t.log); \
	    note=""; [ "$${rate:-0}" -lt 1000 ] && note="  (below 1000)"; \
	    printf '  %-22s %6s executions per second%s\n' $$t "$$rate" "$$note" >>$(FUZZ_BUILD)/rates; \
	done; \
	echo "== executions per second, one process each"; cat $(FUZZ_BUILD)/rates

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
