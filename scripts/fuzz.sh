#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the fuzz targets with clang (build-fuzz/) and runs each one, all at once,
# for FUZZ_SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>.
# New inputs go to build-fuzz/corpus/<target>, crashes to build-fuzz/artifacts/.
# Fails when a target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_inifile fuzz_color fuzz_timefields)
out=build-fuzz

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOLVO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}" >"$out/build.log" 2>&1 ||
    { cat "$out/build.log"; exit 1; }
mkdir -p "$out/artifacts"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$out/corpus/$t"
    "$out/fuzz/$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "fuzz/corpus/$t" \
        >"$out/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$t.log")
        cov=$(grep -o 'cov: [0-9]*' "$out/$t.log" | tail -n1)
        echo "fuzz $t: ${seconds} s, $runs runs, $speed runs/s, $cov"
    else
        echo "fuzz $t: FAILED (log: $out/$t.log)"
        tail -n 40 "$out/$t.log"
        status=1
    fi
done
exit $status
