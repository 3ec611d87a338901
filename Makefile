# Quarvel POS. Every target first runs the bootstrap, which installs what is
# missing (Debian packages, the web project's npm packages) and is quick when
# everything is present.

BUILD        ?= build
BUILD_TYPE   ?= RelWithDebInfo
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 30
CMAKE_FLAGS  ?=
HAVE_WEB     := $(wildcard web/package.json)

.PHONY: all bootstrap web build test test-cpp test-asan test-fuzz test-web bench run serve release clean

all: build

bootstrap:
	@scripts/bootstrap

# The web build comes first: the desktop shell embeds web/dist.
web: bootstrap
ifneq ($(HAVE_WEB),)
	cd web && npm run build
endif

build: web
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: test-cpp test-asan test-fuzz test-web

test-cpp: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole C++ suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Tests labelled "desktop" drive the real web view and stay out of this run.
test-asan: web
	cmake -S . -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQPOS_SANITIZE=ON -DQPOS_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS) -LE desktop

# A short libFuzzer run over the command dispatcher and a real store.
test-fuzz: bootstrap
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQPOS_FUZZ=ON -DQPOS_BENCH=OFF -DQPOS_COMPONENTS="offline_store;commands" $(CMAKE_FLAGS)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(BUILD)/fuzz -L fuzz --output-on-failure

# The web suites, then the end-to-end tests in a real browser and in the real
# desktop shell (they need the binaries of the build above).
test-web: build
ifneq ($(HAVE_WEB),)
	cd web && npm test
	cd web/e2e && npm test
endif

bench: build
	@set -e; for b in $(BUILD)/bin/*_bench; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_counters_tabular=true; done
	service/bench/run-wrk.sh $(BUILD)/bin/quarvel-pos-service

# Browser mode: the local service with the demo business serves the built
# interface and the API from one address.
serve: build
	@scripts/serve

# The desktop window against the local service (started first, stopped when
# the window closes).
run: build
	@scripts/run-desktop

# A signed release: RELEASE_KEY is the minisign secret key, RELEASE_BASE_URL
# the address the package will be served from.
release: bootstrap
	scripts/release --secret-key "$(RELEASE_KEY)" --base-url "$(RELEASE_BASE_URL)" $(RELEASE_ARGS)

clean:
	rm -rf $(BUILD)
