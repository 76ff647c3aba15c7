# Front door: `make test` and `make demo` install what is missing, configure
# and build. Everything else is plain CMake underneath.

BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake
CTEST_ARGS ?=

.PHONY: all deps configure build test demo bench install clean \
        test-sanitize test-tsan fuzz deps32 test32

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	$(CMAKE) --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

demo: build
	@scripts/demo $(BUILD)

bench: build
	@scripts/bench $(BUILD)

install: build
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer. Any
# report ends the process that meets it with a failure status (undefined
# behaviour is built not to recover), and so fails its test; leaks count.
test-sanitize: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_BENCH=OFF
	$(CMAKE) --build build-asan -j$(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

# The threading tests under ThreadSanitizer; the first report fails its test.
# Only what those tests need is built. A new test with the label "threads"
# adds its target here.
TSAN_TARGETS ?= tavo_test ulmtavothreads_test strlfuncs_threads_test
test-tsan: deps
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_BUILD_BENCH=OFF
	$(CMAKE) --build build-tsan -j$(JOBS) --target $(TSAN_TARGETS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	    ctest --output-on-failure -j$(JOBS) -L threads $(CTEST_ARGS)

# Every parser's libFuzzer target (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), each run for FUZZ_SECONDS from its seed corpus.
FUZZ_SECONDS ?= 60
fuzz: deps
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
	$(CMAKE) --build build-fuzz -j$(JOBS)
	fuzz/run build-fuzz $(FUZZ_SECONDS)

# The whole suite built for 32-bit x86 (cmake/toolchain-i386.cmake) in a
# build directory of its own. Warnings are errors there, since a printf
# format that fits only the 64-bit types is a warning and nothing more. The
# database server and the namespace tools that the tests start are the
# host's 64-bit ones.
BUILD32 ?= build-32
deps32: deps
	@scripts/install-deps32

$(BUILD32)/CMakeCache.txt: | deps32
	$(CMAKE) -S . -B $(BUILD32) -DCMAKE_BUILD_TYPE=Release -DORV_WERROR=ON \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-i386.cmake

test32: deps32 $(BUILD32)/CMakeCache.txt
	$(CMAKE) --build $(BUILD32) -j$(JOBS)
	cd $(BUILD32) && ctest --output-on-failure -j$(JOBS) $(CTEST_ARGS)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz $(BUILD32)
