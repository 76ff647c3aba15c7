# Front door: `make test` and `make demo` install what is missing, configure
# and build. Everything else is plain CMake underneath: the flags of every
# build live in CMakePresets.json, and each target here calls its preset.

BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
CMAKE   ?= cmake
CTEST   ?= ctest
CTEST_ARGS ?=

.PHONY: all deps configure build test demo bench install package clean \
        test-sanitize test-tsan fuzz deps32 test32 check-format

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	$(CMAKE) --preset release -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	$(CMAKE) --build $(BUILD) -j$(JOBS)

test: build
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j$(JOBS) $(CTEST_ARGS)

# Only what the tour runs is built, and the build speaks only when it
# fails: the output is the tour.
demo: deps
	@mkdir -p $(BUILD)
	@[ -f $(BUILD)/CMakeCache.txt ] || scripts/quietly $(BUILD)/configure.log \
	    $(CMAKE) --preset release -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	@scripts/quietly $(BUILD)/demo-build.log \
	    $(CMAKE) --build $(BUILD) -j$(JOBS) --target formproject-cli
	@scripts/demo $(BUILD)

bench: build
	@scripts/bench $(BUILD)

install: build
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# The Debian packages (see README.md), built with Debian's hardening flags
# into build-deb/packages/.
package: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	CFLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	    $(CMAKE) --fresh --preset deb
	$(CMAKE) --build --preset deb -j$(JOBS)
	cd build-deb && cpack -G DEB

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	$(CMAKE) --preset asan
	$(CMAKE) --build --preset asan -j$(JOBS)
	$(CTEST) --preset asan -j$(JOBS) $(CTEST_ARGS)

# The threading tests under ThreadSanitizer; only what they need is built.
test-tsan: deps
	$(CMAKE) --preset tsan
	$(CMAKE) --build --preset tsan -j$(JOBS)
	$(CTEST) --preset tsan -j$(JOBS) $(CTEST_ARGS)

# Every parser's libFuzzer target (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), each run for FUZZ_SECONDS from its seed corpus.
FUZZ_SECONDS ?= 60
fuzz: deps
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
	$(CMAKE) --build build-fuzz -j$(JOBS)
	fuzz/run build-fuzz $(FUZZ_SECONDS)

# The whole suite built for 32-bit x86 (cmake/toolchain-i386.cmake) in
# build-32. The database server and the namespace tools that the tests
# start are the host's 64-bit ones.
deps32: deps
	@scripts/install-deps32

test32: deps32
	$(CMAKE) --preset i386
	$(CMAKE) --build --preset i386 -j$(JOBS)
	$(CTEST) --preset i386 -j$(JOBS) $(CTEST_ARGS)

# The tracked C and C++ files against .clang-format.
check-format:
	@scripts/check-format

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-32 build-deb
