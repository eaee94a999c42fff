#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds everything and runs every test; ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
TOLVO_TEST_RUN=$$-$(date +%s)
export TOLVO_TEST_RUN

# The tree as clang-format writes it, and both builds free of warnings: a
# misformatted file or a new warning stops the run here.
# The test run builds in folders of its own: build/ is make run's and make
# package's, built without TOLVO_WERROR, so switching between them rebuilds nothing.
scripts/check-format.sh
scripts/check-layers.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVO_WERROR=ON >/dev/null
cmake --build build-test -j "$(nproc)"

# The unit and gui tests once more on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails the run. That build makes only what
# runs sanitized: the e2e programs that only drive the clock come from build-test/.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVO_SANITIZE=ON -DTOLVO_WERROR=ON \
    -DTOLVO_TEST_PROGRAMS="$PWD/build-test" >/dev/null
cmake --build build-asan -j "$(nproc)" >build-asan/build.log 2>&1 ||
    { cat build-asan/build.log; exit 1; }
asan=detect_leaks=1:halt_on_error=1:abort_on_error=1
ubsan=halt_on_error=1:print_stacktrace=1
if ASAN_OPTIONS=$asan UBSAN_OPTIONS=$ubsan \
    ctest --test-dir build-asan -L '^(unit|gui)$' --no-tests=error --output-on-failure -j "$(nproc)" \
    >build-asan/ctest.log 2>&1; then
    echo "sanitized unit and gui tests: $(grep 'tests passed' build-asan/ctest.log)"
else
    cat build-asan/ctest.log
    exit 1
fi

# The real program's end-to-end tests labelled sanitized-e2e, on the sanitized
# build. The tests and every clock they start write any address or leak report
# to a file of its own (the clock's standard error is not the test's), so a
# report from any of them, or a failed test, fails the run. Next to AddressSanitizer, g++'s UndefinedBehaviorSanitizer
# ignores its log_path and reports on standard error; halt_on_error makes such a
# report end the process at once, which the tests see.
# The e2e tests mostly wait on their X servers: at least four run at once, even
# on two cores.
e2e_jobs=$(nproc)
[ "$e2e_jobs" -ge 4 ] || e2e_jobs=4
reports="$PWD/build-asan/e2e-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Each e2e test takes a display of its own, so they run side by side.
if ASAN_OPTIONS=$asan:log_path="$reports/asan" UBSAN_OPTIONS=$ubsan:log_path="$reports/ubsan" \
    ctest --test-dir build-asan -L '^sanitized-e2e$' --no-tests=error --output-on-failure \
    -j "$e2e_jobs" >build-asan/ctest-e2e.log 2>&1 && [ -z "$(ls -A "$reports")" ]; then
    echo "sanitized e2e tests: $(grep 'tests passed' build-asan/ctest-e2e.log)"
else
    cat build-asan/ctest-e2e.log
    for f in "$reports"/*; do
        [ -e "$f" ] && { echo "== $f"; cat "$f"; }
    done
    exit 1
fi

# Each fuzz target over its corpus and for a short while.
FUZZ_SECONDS=${FUZZ_SECONDS:-20} scripts/fuzz.sh

# The cases that skipped themselves, from the ctest logs: a Qt Test "SKIP   :"
# line, or a script's "SKIP:" line, with the ctest test it came from.
skipped() { # LOG...
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /^SKIP *:/ { sub(/^SKIP *: */, ""); print "  " name ": " $0 }' "$@" 2>/dev/null
}

status=0
# The e2e tests start their own displays; this one is the install tests', which
# put the packaged clock on the screen one at a time (RESOURCE_LOCK x11-display).
scripts/with-display.sh ctest --test-dir build-test --no-tests=error --output-on-failure -j "$e2e_jobs" \
    "$@" || status=$?
list=$( (skipped build-test/Testing/Temporary/LastTest.log
    skipped build-asan/Testing/Temporary/LastTest.log | sed 's/: /, sanitized: /') | sort -u)
if [ -n "$list" ]; then
    echo "Skipped cases:"
    echo "$list"
else
    echo "Skipped cases: none"
fi

# Nothing the run started is left running: a clock, a window manager, an Xvfb or a
# session bus still there carries the run's mark in its environment. A bus's
# services may take a moment to see it gone.
marked() {
    for d in /proc/[0-9]*; do
        grep -qz "^TOLVO_TEST_RUN=$TOLVO_TEST_RUN\$" "$d/environ" 2>/dev/null &&
            ps -o pid=,args= -p "${d#/proc/}"
    done
    return 0
}
for _ in $(seq 10); do
    left=$(marked)
    [ -z "$left" ] && break
    sleep 0.5
done
if [ -n "$left" ]; then
    echo "Left running by the tests:"
    echo "$left"
    status=1
fi
exit $status
