/*
 * Reduces a locale's short time format to a few fields, then writes times from those fields alone,
 * with seconds added whatever the format says. Quoted text is dropped before the search, so that
 * its letters are not taken for an hour or a designator. What the format or the locale does not
 * give keeps its default from TimeFields.
 */
#include "platform/TimeText.h"

#include <QLocale>
#include <QTime>

namespace {

// The format with quoted text taken out; a doubled quote stands for a literal one.
QString unquoted(QStringView format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Inside quotes the pair is skipped without ending the quoted text: 'o''clock' h
            // leaves only the space and the h.
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                if (!quoted)
                    out += c;
                ++i;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (!quoted)
            out += c;
    }
    return out;
}

bool isDesignator(QChar c)
{
    return c == u'A' || c == u'a';
}

} // namespace

TimeFields TimeFieldsFromFormat(QStringView format, const QString& am, const QString& pm)
{
    TimeFields f;
    if (!am.isEmpty())
        f.am = am;
    if (!pm.isEmpty())
        f.pm = pm;

    const QString plain = unquoted(format);
    qsizetype hour = -1;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == u'h' || plain[i] == u'H') {
            hour = i;
            break;
        }
    }
    if (hour < 0)
        return f;

    const QChar letter = plain[hour];
    f.twentyFourHour = letter == u'H';
    qsizetype run = hour;
    while (run < plain.size() && plain[run] == letter)
        ++run;
    f.leadingZero = run - hour >= 2;

    // The separator is what stands between the hour and the next field letter: ":" for "HH:mm".
    // With no later field, or nothing in between, the default stays.
    qsizetype next = run;
    while (next < plain.size() && !QStringView(u"hHms").contains(plain[next]))
        ++next;
    if (next > run && next < plain.size())
        f.separator = plain.mid(run, next - run);

    // Only the text before the hour counts: "AP h:mm" sets the flag, "h:mm AP" does not.
    for (qsizetype i = 0; i < hour; ++i) {
        if (isDesignator(plain[i])) {
            f.designatorFirst = true;
            break;
        }
    }
    return f;
}

TimeFields TimeFieldsFromLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return TimeFields{};
    return TimeFieldsFromFormat(locale.timeFormat(QLocale::ShortFormat), locale.amText(),
                                locale.pmText());
}

QString FormatTimeText(const QTime& time, const TimeFields& f)
{
    int hour = time.hour();
    if (!f.twentyFourHour) {
        // Hours 0 and 12 both become 12, and 15 becomes 3. The designator below therefore reads
        // the hour from time again.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString text = f.leadingZero ? QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
                                 : QString::number(hour);
    text += f.separator;
    text += QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
    text += f.separator;
    text += QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
    if (f.twentyFourHour)
        return text;
    const QString& designator = time.hour() < 12 ? f.am : f.pm;
    return f.designatorFirst ? designator + u' ' + text : text + u' ' + designator;
}
