# The two commands of the README:
#   make demo   set up, build, and run the main job on this project's own texts
#   make check  set up, build, and pass every test
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps build demo check install deb fuzz bench clean

all: build

deps:
	@./scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCORVEL_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@./scripts/demo.sh $(BUILD)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package (CPack) in build-deb, checked by unpacking it.
deb:
	@CORVEL_EXTRA_PKGS="dpkg-dev file" ./scripts/deps.sh
	./scripts/deb.sh build-deb

# libFuzzer targets, built with clang in a tree of their own where every
# library is instrumented; each target then runs FUZZ_SECONDS seconds.
fuzz:
	@CORVEL_EXTRA_PKGS="clang libclang-rt-14-dev" ./scripts/deps.sh
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCORVEL_FUZZ=ON -DCORVEL_TESTS=OFF
	cmake --build $(FUZZ_BUILD) --target corvel_fuzzers -j $(JOBS)
	./scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

bench: build
	@./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) build-deb
