# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The two commands of the README; both set up a fresh Debian machine themselves.
# make test builds in build-test/ and build-asan/ with warnings as errors, make run
# and make package in build/ without (a newer compiler's new warning must not stop
# a user's build); neither rebuilds the other's objects.
.PHONY: run test build configure deps package screenshots fuzz

deps:
	@scripts/deps.sh

configure: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVO_WERROR=OFF

build: configure
	cmake --build build -j $$(nproc)

# The program alone, none of the test programs.
run: configure
	cmake --build build -j $$(nproc) --target tolvo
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

# The side-by-side benchmark: a Release build of its own, its own Xvfb and window
# manager; prints one table. bench-soak runs the clock for ten minutes.
.PHONY: bench bench-soak bench-build
bench-build: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLVO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build build-bench -j $$(nproc)

bench: bench-build
	scripts/with-display.sh python3 bench/bench.py build-bench

bench-soak: bench-build
	scripts/with-display.sh python3 bench/bench.py build-bench --soak
