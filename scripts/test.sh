#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds everything and runs every test; ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

# The unit and gui tests once more on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVO_SANITIZE=ON >/dev/null
cmake --build build-asan -j 8 >build-asan/build.log 2>&1 || { cat build-asan/build.log; exit 1; }
if ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/sanitize/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    scripts/with-display.sh ctest --test-dir build-asan -L '^(unit|gui)$' --output-on-failure -j 8 \
    >build-asan/ctest.log 2>&1; then
    echo "sanitized unit and gui tests: $(grep 'tests passed' build-asan/ctest.log)"
else
    cat build-asan/ctest.log
    exit 1
fi

# Each fuzz target over its corpus and for a short while.
FUZZ_SECONDS=${FUZZ_SECONDS:-20} scripts/fuzz.sh

scripts/with-display.sh ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
