// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves the settings over and over into $XDG_CONFIG_HOME/Tolvo.ini, for the tests
// that kill a save midway or run two at once.
// Usage: save_loop A|B|AB [count [together]]
// With "together" it writes "ready", waits for a line on its standard input so that
// two copies start at once, and at the end writes each save's start and end
// (CLOCK_MONOTONIC, in nanoseconds) on a line of its own.
// A refused save ends it with the error on standard error and exit code 1.
//        save_loop load|save MiB
// loads (and writes MainColor) or saves record A with only MiB more address space
// than it holds at the start (setrlimit RLIMIT_AS).
#include "SaveLoopRecords.h"
#include "platform/values/Error.h"

#include <fstream>
#include <sys/resource.h>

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

// The process's address space now, in bytes.
long long addressSpace()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmSize:") {
            long long kib = 0;
            status >> kib;
            return kib * 1024;
        }
    return 0;
}

int underMemoryLimit(const char* what, long long mib)
{
    FakeClockWindow window;
    useSaveLoopRecord('A', window);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(addressSpace() + (mib << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    try {
        if (std::strcmp(what, "load") == 0) {
            LoadSettings();
            std::printf("MainColor=%d\n", Settings.MainColor);
        } else {
            SaveSettings();
        }
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "load") == 0 || std::strcmp(argv[1], "save") == 0))
        return underMemoryLimit(argv[1], std::atoll(argv[2]));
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
        try {
            SaveSettings();
        } catch (const EError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        if (together) {
            spans.push_back(start);
            spans.push_back(monotonicNs());
        }
    }
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
        std::printf("%lld %lld\n", spans[i], spans[i + 1]);
    return 0;
}
