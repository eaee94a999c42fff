# The two commands of the README; both set up a fresh Debian machine themselves.
.PHONY: run test build deps package screenshots fuzz

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $$(nproc)

run: build
	./build/tolvo

test:
	scripts/test.sh

# A Debian package of the installed tree, in build/.
package: build
	cd build && cpack -G DEB

# Pictures of the clock and its dialogs for the README and the metainfo, in docs/.
screenshots: build
	scripts/with-display.sh scripts/screenshots.sh

# Runs every fuzz target for FUZZ_SECONDS seconds (default 60).
FUZZ_SECONDS ?= 60
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz.sh
