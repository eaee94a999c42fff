// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Saves the settings over and over into $XDG_CONFIG_HOME/Tolvo.ini, for the tests
// that kill a save midway or run two at once. Usage: save_loop A|B|AB [count]
#include "SaveLoopRecords.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* records = argc > 1 ? argv[1] : "AB";
    const long count = argc > 2 ? std::atol(argv[2]) : -1;
    const size_t n = std::strlen(records);
    FakeClockWindow window;
    for (long i = 0; count < 0 || i < count; ++i) {
        UseSaveLoopRecord(records[size_t(i) % n], window);
        SaveSettings();
    }
    return 0;
}
