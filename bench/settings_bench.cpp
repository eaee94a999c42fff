// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times SaveSettings of the default settings and LoadSettings of the file it
// wrote, in a configuration folder of its own made inside the folder given (else
// the temporary folder). Prints one line of JSON (µs).
#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

template <typename F> std::vector<double> timeEach(int runs, F f)
{
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        us.push_back(double(t.nsecsElapsed()) / 1000);
    }
    std::sort(us.begin(), us.end());
    return us;
}

double at(const std::vector<double>& sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir(argc > 1
                          ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/settings-XXXXXX")
                          : QString());
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // In the normal state at the default place.
    FakeClockWindow window;
    window.top = 1, window.left = 1, window.height = 81, window.width = 321;
    const int runs = 200;
    const auto save = timeEach(runs, [] {
        Settings = TSettings{};
        SaveSettings();
    });
    const auto load = timeEach(runs, [] { LoadSettings(); });
    std::printf("{\"save_us\": [%.1f, %.1f], \"load_us\": [%.1f, %.1f]}\n", at(save, 0.5),
                at(save, 0.9), at(load, 0.5), at(load, 0.9));
    return 0;
}
