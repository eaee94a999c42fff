// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/TimeText.h"
#include "platform/values/EachSecond.h"

#include <QLocale>
#include <QTime>

#include <algorithm>

namespace {

// Works out how a locale writes the time and writes times that way. TimeFieldsFromLocale hands the
// locale's short format to TimeFieldsFromFormat, which scans out the quotes and takes the hour
// style, separator and AM/PM position from what is left. WriteTimeText then puts hour, minute and
// second into a caller's buffer, first computing the exact length; FormatTimeText wraps it for a
// QTime and returns a string of its own.
struct FormatChar
{
    QChar c;
    bool literal; // inside single quotes: text, never a format letter
};

// The format's characters with the quotes taken out; a doubled quote stands for one.
QList<FormatChar> scan(QStringView format)
{
    QList<FormatChar> out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Tested before the toggle, so 'o''clock' gives o'clock, all literal, and quoting goes
            // on after the doubled quote.
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                out.append({c, true});
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        out.append({c, quoted});
    }
    return out;
}

bool isLetter(const FormatChar& f, QStringView letters)
{
    return !f.literal && letters.contains(f.c);
}

} // namespace

TTimeFields TimeFieldsFromFormat(QStringView format, const QString& am, const QString& pm)
{
    TTimeFields f;
    if (!am.isEmpty())
        f.Am = am;
    if (!pm.isEmpty())
        f.Pm = pm;

    const QList<FormatChar> chars = scan(format);
    qsizetype hour = 0;
    while (hour < chars.size() && !isLetter(chars[hour], u"hH"))
        ++hour;
    // Without an hour letter the other fields keep their defaults.
    if (hour == chars.size())
        return f;

    const QChar letter = chars[hour].c;
    f.TwentyFourHour = letter == u'H';
    qsizetype run = hour;
    // Counts repeats of the same letter: "HH" gives 2 and a leading zero, "H" gives 1.
    while (run < chars.size() && isLetter(chars[run], QStringView(&letter, 1)))
        ++run;
    f.LeadingZero = run - hour >= 2;

    QString separator;
    qsizetype next = run;
    // Quoted letters do not stop the loop: "H 'h' mm" gives the separator " h ".
    for (; next < chars.size() && !isLetter(chars[next], u"hHms"); ++next)
        separator += chars[next].c;
    // When no time letter follows the hour, the text after it separates nothing and the default
    // stays.
    if (!separator.isEmpty() && next < chars.size())
        f.Separator = separator;

    // Qt's AM/PM letters, and the day-period letters of the locale data (zh_TW
    // writes "Bh:mm").
    for (qsizetype i = 0; i < hour; ++i) {
        if (isLetter(chars[i], u"AaBb")) {
            f.DesignatorFirst = true;
            break;
        }
    }
    return f;
}

QLocale SystemTimeLocale()
{
    QByteArray name;
    // The first variable that is not empty wins; an empty one counts as unset.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    // "de_DE.UTF-8@euro" names the locale de_DE.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '.' || name[i] == '@') {
            name.truncate(i);
            break;
        }
    }
    // Comes after the cut above, so that "C.UTF-8" is taken as "C" too.
    if (name.isEmpty() || name == "C" || name == "POSIX")
        return QLocale::c();
    return QLocale(QString::fromLatin1(name));
}

TTimeFields TimeFieldsFromLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return TTimeFields{};
    return TimeFieldsFromFormat(locale.timeFormat(QLocale::ShortFormat), locale.amText(),
                                locale.pmText());
}

QString FormatTimeText(const QTime& time, const TTimeFields& fields)
{
    TimeTextBuffer buffer;
    // toString copies the text, since the view points into the local buffer.
    return WriteTimeText(time.hour(), time.minute(), time.second(), fields, buffer).toString();
}

TOLVO_EACH_SECOND char16_t* TimeTextBuffer::room(qsizetype size)
{
    if (size <= Room)
        return room_;
    // Never shared, so writing to it does not copy it.
    spill_.resize(size);
    // The pointer lasts until spill_ is resized again or the buffer goes away.
    return reinterpret_cast<char16_t*>(spill_.data());
}

TOLVO_EACH_SECOND QStringView WriteTimeText(int hour, int minute, int second, const TTimeFields& f,
                                            TimeTextBuffer& buffer)
{
    int shown = hour;
    if (!f.TwentyFourHour) {
        // Hour 0 shows as 12, 12 stays 12 and 13 shows as 1. AM or PM is chosen by hour, not by
        // this value.
        shown %= 12;
        if (shown == 0)
            shown = 12;
    }
    const bool twoDigitHour = f.LeadingZero || shown >= 10;
    const QString* designator = f.TwentyFourHour ? nullptr : hour < 12 ? &f.Am : &f.Pm;
    // The 4 is for minute and second digits. "1:05:09 PM" takes 1 + 2 + 4 + 1 + 2 = 10.
    const qsizetype size = (twoDigitHour ? 2 : 1) + 2 * f.Separator.size() + 4 +
                           (designator ? 1 + designator->size() : 0);

    char16_t* const text = buffer.room(size);
    char16_t* p = text;
    const auto put = [&p](const QString& s) {
        p = std::copy_n(reinterpret_cast<const char16_t*>(s.constData()), s.size(), p);
    };
    // Right only for 0 to 99.
    const auto twoDigits = [&p](int v) {
        *p++ = char16_t(u'0' + v / 10);
        *p++ = char16_t(u'0' + v % 10);
    };
    if (designator && f.DesignatorFirst) {
        put(*designator);
        *p++ = u' ';
    }
    if (twoDigitHour)
        twoDigits(shown);
    else
        *p++ = char16_t(u'0' + shown);
    put(f.Separator);
    twoDigits(minute);
    put(f.Separator);
    twoDigits(second);
    if (designator && !f.DesignatorFirst) {
        *p++ = u' ';
        put(*designator);
    }
    // The buffer is asked for exactly size units, so a change to what is written above must also
    // change the sum.
    Q_ASSERT(p == text + size);
    return QStringView(text, size);
}
