# The two commands of the README; both set up a fresh Debian machine themselves.
.PHONY: run test build deps

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $$(nproc)

run: build
	./build/tolvo

test:
	scripts/test.sh

# Runs every fuzz target for FUZZ_SECONDS seconds (default 60).
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh
