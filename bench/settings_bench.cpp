// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times SaveSettings of the default settings and LoadSettings of the file it
// wrote, in a configuration folder of its own made inside the folder given (else
// the temporary folder); then both on a 40 MB file of 10 million comment lines,
// beside what reading it, splitting it into lines and replacing it once cost.
// Prints one line of JSON (µs for the small file, ms for the large one).
#include "platform/system/FileReplace.h"
#include "settings/ClockWindow.h"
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

    // The comment lines inside the section the clock reads and writes.
    const int commentLines = 10'000'000;
    QByteArray large = "[Properties]\nMainColor=255\n";
    large.reserve(qsizetype(commentLines) * 4 + 64);
    for (int i = 0; i < commentLines; ++i)
        large += ";ab\n";
    large += "[Other]\nX=1\n";
    const QByteArray path = SettingsFilePath();
    if (!FileIO::ReplaceFile(path, [&](const QByteArray&) { return large; }))
        return 1;
    const int largeRuns = 5;
    const auto once = timeEach(largeRuns, [&] {
        (void)FileIO::ReplaceFile(path, [](const QByteArray& old) {
            std::vector<QByteArrayView> lines;
            for (qsizetype pos = 0; pos < old.size();) {
                qsizetype end = old.indexOf('\n', pos);
                end = end < 0 ? old.size() : end + 1;
                lines.emplace_back(old.constData() + pos, end - pos);
                pos = end;
            }
            return old;
        });
    });
    const auto largeSave = timeEach(largeRuns, [] { SaveSettings(); });
    const auto largeLoad = timeEach(largeRuns, [] { LoadSettings(); });
    std::printf("{\"save_us\": [%.1f, %.1f], \"load_us\": [%.1f, %.1f], \"large_mb\": %.1f, "
                "\"large_lines\": %d, \"large_once_ms\": %.1f, \"large_save_ms\": %.1f, "
                "\"large_load_ms\": %.1f}\n",
                at(save, 0.5), at(save, 0.9), at(load, 0.5), at(load, 0.9),
                double(large.size()) / 1e6, commentLines, at(once, 0.5) / 1000,
                at(largeSave, 0.5) / 1000, at(largeLoad, 0.5) / 1000);
    return 0;
}
