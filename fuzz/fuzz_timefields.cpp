// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The locale's time fields from arbitrary time formats, and the time text they make.
// Input: the format, then optionally "\0" and the am text, "\0" and the pm text.

#include "platform/values/TimeText.h"

#include <QTime>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "property violated: %s\n%s\n", what, text.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\0');
    const QString format = QString::fromUtf8(parts.value(0));
    const QString am = QString::fromUtf8(parts.value(1));
    const QString pm = QString::fromUtf8(parts.value(2));
    const TTimeFields f = TimeFieldsFromFormat(format, am, pm);

    if (f.Separator.isEmpty())
        fail("empty separator", format);
    if (f.Am.isEmpty() || f.Pm.isEmpty())
        fail("empty designator", format);
    if (!am.isEmpty() && f.Am != am)
        fail("am text not taken", format);

    const int seconds[] = {0,
                           1,
                           11 * 3600 + 59 * 60 + 59,
                           12 * 3600,
                           13 * 3600 + 5 * 60 + 9,
                           23 * 3600 + 59 * 60 + 59};
    for (int s : seconds) {
        const QTime t = QTime(0, 0).addSecs(s);
        const QString text = FormatTimeText(t, f);
        // Joined, not arg()-chained: the separator may hold "%1".
        const QString mmss = QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) +
                             f.Separator +
                             QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
        if (!text.contains(f.Separator + mmss))
            fail("minutes and seconds missing", text);
        if (!f.TwentyFourHour) {
            const QString& d = t.hour() < 12 ? f.Am : f.Pm;
            if (!(f.DesignatorFirst ? text.startsWith(d + u' ') : text.endsWith(u' ' + d)))
                fail("designator misplaced", text);
        }
    }
    return 0;
}
