// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves the settings over and over into $XDG_CONFIG_HOME/Tolvo.ini, for the tests
// that kill a save midway or run two at once.
// Usage: save_loop A|B|AB [count [together]]
// With "together" it writes "ready", waits for a line on its standard input so that
// two copies start at once, and at the end writes each save's start and end
// (CLOCK_MONOTONIC, in nanoseconds) on a line of its own.
#include "SaveLoopRecords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    const char* records = argc > 1 ? argv[1] : "AB";
    const long count = argc > 2 ? std::atol(argv[2]) : -1;
    const bool together = argc > 3 && std::strcmp(argv[3], "together") == 0;
    const size_t n = std::strlen(records);
    FakeClockWindow window;
    std::vector<long long> spans;
    if (together) {
        std::puts("ready");
        std::fflush(stdout);
        char line[8];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    for (long i = 0; count < 0 || i < count; ++i) {
        useSaveLoopRecord(records[size_t(i) % n], window);
        const long long start = together ? monotonicNs() : 0;
        SaveSettings();
        if (together) {
            spans.push_back(start);
            spans.push_back(monotonicNs());
        }
    }
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
        std::printf("%lld %lld\n", spans[i], spans[i + 1]);
    return 0;
}
