// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/LocalZone.h"
#include "platform/values/TimeText.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>

#include <ctime>

namespace {

// The clock text as the clock wrote it with QString::arg before it wrote into a
// buffer of its own: what the written text must go on being, second by second.
QString argText(const QTime& time, const TTimeFields& f)
{
    // In 12-hour form the remainder gives 14 as 2, while both 0 and 12 become 0 and are then shown
    // as 12.
    int hour = time.hour();
    if (!f.TwentyFourHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    // The hour is padded to two digits only on request, so 9 gives 09 or 9. Minutes and seconds
    // below are always padded.
    QString text = f.LeadingZero ? QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
                                 : QString::number(hour);
    text += f.Separator;
    text += QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
    text += f.Separator;
    text += QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
    if (f.TwentyFourHour)
        return text;
    // The choice uses the hour of the day and not the reduced one: 14 has become 2 by now and
    // would wrongly count as morning.
    const QString& designator = time.hour() < 12 ? f.Am : f.Pm;
    return f.DesignatorFirst ? designator + u' ' + text : text + u' ' + designator;
}

} // namespace

// The clock text as each locale writes the time.
class TestTimeText : public QObject
{
    Q_OBJECT
private slots:
    void locales_data();
    void locales();
    void formats_data();
    void formats();
    void environmentPicksTheLocale_data();
    void environmentPicksTheLocale();
    void writtenTextIsTheSameEverySecond_data();
    void writtenTextIsTheSameEverySecond();
    void localTextWithoutAnApplication_data();
    void localTextWithoutAnApplication();
};

// Qt Test keeps column values in its meta-type system, so the type has to be declared there before
// it can be used as a data column.
Q_DECLARE_METATYPE(TTimeFields)

void TestTimeText::locales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    // The afternoon time tells 12-hour from 24-hour form and has a minute and second that need
    // padding. The morning one has a single-digit hour, which shows whether a leading zero is
    // written.
    const QTime afternoon(14, 5, 9), morning(9, 30, 0);
    QTest::newRow("C: the defaults") << "C" << afternoon << "2:05:09 pm";
    QTest::newRow("C morning") << "C" << morning << "9:30:00 am";
    // Hour 0 and hour 12 are both written as 12, so only the designator tells midnight from noon.
    QTest::newRow("C midnight is 12 am") << "C" << QTime(0, 0, 0) << "12:00:00 am";
    QTest::newRow("C noon is 12 pm") << "C" << QTime(12, 0, 0) << "12:00:00 pm";
    QTest::newRow("C last second") << "C" << QTime(23, 59, 59) << "11:59:59 pm";
    QTest::newRow("en_US") << "en_US" << afternoon << "2:05:09 PM";
    QTest::newRow("de_DE") << "de_DE" << afternoon << "14:05:09";
    QTest::newRow("de_DE morning, leading zero") << "de_DE" << morning << "09:30:00";
    QTest::newRow("en_GB") << "en_GB" << morning << "09:30:00";
    QTest::newRow("ja_JP, no leading zero") << "ja_JP" << morning << "9:30:00";
    QTest::newRow("ko_KR, designator first") << "ko_KR" << afternoon << u"오후 2:05:09"_qs;
    QTest::newRow("fi_FI, dot separator") << "fi_FI" << afternoon << "14.05.09";
    // The separator is the quoted letter with the spaces around it, and it is used between minutes
    // and seconds as well.
    QTest::newRow("fr_CA, quoted separator") << "fr_CA" << afternoon << "14 h 05 h 09";
    QTest::newRow("zh_TW, day period first") << "zh_TW" << afternoon << u"下午 2:05:09"_qs;
    QTest::newRow("zh_HK, designator first") << "zh_HK" << morning << u"上午 9:30:00"_qs;
}

void TestTimeText::locales()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(FormatTimeText(time, TimeFieldsFromLocale(QLocale(locale))), text);
}

void TestTimeText::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text"); // of 14:05:09 with designators x and y

    // The format only supplies the style. Seconds are written even when it has none, so h:mm still
    // gives 2:05:09.
    QTest::newRow("12-hour") << "h:mm AP"
                             << "2:05:09 y";
    QTest::newRow("12-hour, leading zero") << "hh:mm:ss ap"
                                           << "02:05:09 y";
    QTest::newRow("designator first") << "ap h:mm"
                                      << "y 2:05:09";
    // The designator counts as first only when it stands before the hour, so this row keeps it at
    // the end.
    QTest::newRow("designator letter after the hour is not first") << "h:mm a"
                                                                   << "2:05:09 y";
    QTest::newRow("24-hour") << "HH:mm"
                             << "14:05:09";
    // Letters inside quotes are plain text. The hour is the H after them, which makes this
    // 24-hour, and the separator is the dot that follows it.
    QTest::newRow("quoted hour letter is text") << "'h' H.mm"
                                                << "14.05.09";
    QTest::newRow("quoted designator is text") << "'AP' H:mm"
                                               << "14:05:09";
    // Two quotes in a row stand for one literal quote, which here becomes the separator in both
    // places.
    QTest::newRow("doubled quote is a quote") << "H''mm"
                                              << "14'05'09";
    QTest::newRow("no separator gives the default") << "HHmm"
                                                    << "14:05:09";
    // Without an hour letter the format is dropped as a whole, and the text is in the default
    // 12-hour form.
    QTest::newRow("no hour gives the defaults") << "mm:ss"
                                                << "2:05:09 y";
    QTest::newRow("empty gives the defaults") << ""
                                              << "2:05:09 y";
    QTest::newRow("unterminated quote") << "H:mm 'x"
                                        << "14:05:09";
    // An unquoted B acts as a designator, and since it precedes the hour, y comes first. In the
    // quoted row below it has no effect.
    QTest::newRow("day-period letter first") << "Bh:mm"
                                             << "y 2:05:09";
    QTest::newRow("quoted day-period letter is text") << "'B' h:mm"
                                                      << "2:05:09 y";
}

void TestTimeText::formats()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(FormatTimeText(QTime(14, 5, 9), TimeFieldsFromFormat(format, "x", "y")), text);
}

void TestTimeText::environmentPicksTheLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcTime");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << "2:05:09 pm";
    QTest::newRow("C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8")
                             << "2:05:09 pm";
    QTest::newRow("POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << "2:05:09 pm";
    QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8")
                          << "14:05:09";
    // The values disagree on purpose, so the text shows which variable won: LC_TIME beats LANG
    // here, and LC_ALL beats both in the next row, where the part after @ does not get in the way.
    QTest::newRow("LC_TIME over LANG")
        << QByteArray() << QByteArray("en_US.UTF-8") << QByteArray("de_DE.UTF-8") << "2:05:09 PM";
    QTest::newRow("LC_ALL over all")
        << QByteArray("de_DE@euro") << QByteArray("en_US.UTF-8") << QByteArray("C") << "14:05:09";
}

void TestTimeText::environmentPicksTheLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcTime);
    QFETCH(QByteArray, lang);
    QFETCH(QString, text);
    qputenv("LC_ALL", lcAll);
    qputenv("LC_TIME", lcTime);
    qputenv("LANG", lang);
    // The text is kept and compared only after the variables are set again. A failing QCOMPARE
    // returns at once and would leave this row's locale in the environment.
    const QString got = FormatTimeText(QTime(14, 5, 9), TimeFieldsFromLocale(SystemTimeLocale()));
    qputenv("LC_ALL", "");
    qputenv("LC_TIME", "");
    qputenv("LANG", "C.UTF-8");
    QCOMPARE(got, text);
}

void TestTimeText::writtenTextIsTheSameEverySecond_data()
{
    QTest::addColumn<TTimeFields>("fields");

    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "fr_CA", "ja_JP", "ko_KR",
                             "zh_CN", "zh_TW", "ar_EG", "hi_IN", "fi_FI", "fa_IR", "bn_BD"})
        QTest::newRow(name) << TimeFieldsFromLocale(QLocale(QString::fromLatin1(name)));

    // Texts longer than the buffer's own room, and turns between the two at noon.
    const QString longer(57, u'\u00e5');
    TTimeFields f;
    f.Am = longer;
    f.Pm = longer + longer;
    QTest::newRow("designators longer than the room") << f;
    f.DesignatorFirst = true;
    QTest::newRow("long designators first") << f;
    // Starting over from the defaults keeps the long designators of the rows above out of this
    // one.
    f = {};
    f.Am = longer;
    QTest::newRow("long morning, short afternoon") << f;
    f = {};
    f.Pm = longer;
    f.LeadingZero = true;
    QTest::newRow("short morning, long afternoon") << f;
    f = {};
    f.Separator = longer;
    f.TwentyFourHour = true;
    QTest::newRow("separator longer than the room") << f;
    f = {};
    // With nothing to show for the designator, the reference text still ends in the space before
    // it, and the written text must do the same.
    f.Am = f.Pm = QString();
    QTest::newRow("empty designators") << f;
    f = {};
    f.Separator = QString();
    f.TwentyFourHour = true;
    f.LeadingZero = true;
    QTest::newRow("no separator") << f;
}

// The text written into the reused buffer against the reference text, for every
// second of a day in order, so each text follows a longer or shorter one.
void TestTimeText::writtenTextIsTheSameEverySecond()
{
    QFETCH(TTimeFields, fields);
    // One buffer serves the whole day, outside the loop, so anything left from a longer text
    // before would show in the next one.
    TimeTextBuffer buffer;
    for (int s = 0; s < 24 * 3600; ++s) {
        const QTime time = QTime(0, 0).addSecs(s);
        const QString want = argText(time, fields);
        // The result is a view, not a string of its own, so it is compared before the next turn
        // writes to the buffer again.
        const QStringView got =
            WriteTimeText(time.hour(), time.minute(), time.second(), fields, buffer);
        // A plain comparison lets the failure name the time of day, and the test stops at the
        // first second that differs.
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("at %1: \"%2\", want \"%3\"")
                                 .arg(time.toString(u"HH:mm:ss"), got.toString(), want)));
    }
}

void TestTimeText::localTextWithoutAnApplication_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::newRow("east") << QByteArray("Asia/Tokyo");
    QTest::newRow("half hour") << QByteArray("Asia/Kolkata");
    QTest::newRow("west, summer time") << QByteArray("America/New_York");
    // In this notation a plus means west of UTC, so the zone is three and a half hours behind it.
    QTest::newRow("rules in TZ itself") << QByteArray("XYZ+3:30");
}

// With no event loop to hear of zone changes, each text reads the zone as it is.
void TestTimeText::localTextWithoutAnApplication()
{
    QFETCH(QByteArray, tz);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", tz);
    // The C library keeps the zone it read earlier, and this call makes it read the changed TZ.
    tzset();
    // Noon UTC on 1 July is 21:00 in Tokyo, 17:30 in Kolkata, 08:00 in New York, where summer time
    // applies, and 08:30 under XYZ+3:30.
    const qint64 summer = QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const TTimeFields fields;
    TimeTextBuffer buffer;
    const QString got = LocalTimeText(summer, fields, buffer).toString();
    // The expected text takes the local time from QDateTime, so it does not depend on
    // LocalTimeText.
    const QString want = FormatTimeText(QDateTime::fromMSecsSinceEpoch(summer).time(), fields);
    // The zone is put back before the compare, since a failure there returns at once and later
    // rows would run in the wrong zone.
    qputenv("TZ", before);
    tzset();
    QCOMPARE(got, want);
}

// This main creates no application object, which is the condition localTextWithoutAnApplication is
// about.
QTEST_APPLESS_MAIN(TestTimeText)
#include "tst_timetext.moc"
