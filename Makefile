# The two commands of the README:
#   make demo   set up, build, and run the main job on this project's own texts
#   make check  set up, build, and pass every test
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local

.PHONY: all deps build demo check install fuzz bench clean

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

# libFuzzer targets, built with clang in a tree of their own.
fuzz:
	@CORVEL_EXTRA_PKGS="clang libclang-rt-14-dev" ./scripts/deps.sh
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCORVEL_FUZZ=ON -DCORVEL_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)

bench: build
	@./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-fuzz
