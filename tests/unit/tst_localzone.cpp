// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/LocalZone.h"
#include "platform/values/TimeText.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// 12:00 UTC on a summer's and a winter's day.
const qint64 Summer = QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 Winter = QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

const TTimeFields Fields{.LeadingZero = true, .TwentyFourHour = true};

QString localText(qint64 msecs)
{
    TimeTextBuffer buffer;
    return LocalTimeText(msecs, Fields, buffer).toString();
}

// The text as Qt's own conversion finds it.
QString qtText(qint64 msecs)
{
    return FormatTimeText(QDateTime::fromMSecsSinceEpoch(msecs).time(), Fields);
}

QByteArray zoneData(const char* name)
{
    QFile file(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// 2016-12-31 23:59:59 UTC, the last second before the leap second that ended 2016,
// as counted in a zone that counts the 26 leap seconds before it.
constexpr std::time_t BeforeLeapSecond = 1483228799 + 26;

// The text of the C library's own conversion of secs, each time afresh.
QString cText(std::time_t secs)
{
    std::tm local{};
    if (!localtime_r(&secs, &local))
        return QStringLiteral("no local time");
    TimeTextBuffer buffer;
    return WriteTimeText(local.tm_hour, local.tm_min, local.tm_sec, Fields, buffer).toString();
}

} // namespace

// The local time of the clock text, through zone changes made in the process and
// on disk.
class TestLocalZone : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void zoneSetInProcess_data();
    void zoneSetInProcess();
    void zoneFileChangeIsFollowed_data();
    void zoneFileChangeIsFollowed();
    void secondBySecondAsTheCLibrary_data();
    void secondBySecondAsTheCLibrary();

private:
    QByteArray tz_;
};

void TestLocalZone::init()
{
    tz_ = qgetenv("TZ");
}

void TestLocalZone::cleanup()
{
    qputenv("TZ", tz_);
    tzset();
}

void TestLocalZone::zoneSetInProcess_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<bool>("callTzset");

    // In turn, so each row changes the zone the one before left.
    QTest::newRow("east") << QByteArray("Asia/Tokyo") << true;
    QTest::newRow("west, summer time") << QByteArray("America/New_York") << true;
    QTest::newRow("half hour") << QByteArray("Asia/Kolkata") << true;
    QTest::newRow("half hour, summer time") << QByteArray("Australia/Adelaide") << true;
    QTest::newRow("colon before the name") << QByteArray(":Europe/Helsinki") << true;
    QTest::newRow("rules in TZ itself") << QByteArray("XYZ-5:45") << true;
    QTest::newRow("empty is UTC") << QByteArray("") << true;
    QTest::newRow("changed without tzset") << QByteArray("Pacific/Chatham") << false;
    QTest::newRow("back east without tzset") << QByteArray("Asia/Tokyo") << false;
}

void TestLocalZone::zoneSetInProcess()
{
    QFETCH(QByteArray, tz);
    QFETCH(bool, callTzset);
    // A text in the zone before, so the change is one the clock has to notice.
    const QString before = localText(Summer);
    QCOMPARE(before, qtText(Summer));

    qputenv("TZ", tz);
    if (callTzset)
        tzset();
    const QString summer = localText(Summer);
    const QString winter = localText(Winter);
    // Qt's conversion calls tzset() itself.
    QCOMPARE(summer, qtText(Summer));
    QCOMPARE(winter, qtText(Winter));
}

void TestLocalZone::zoneFileChangeIsFollowed_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten in place") << "rewrite";
    QTest::newRow("replaced by a rename") << "rename";
    QTest::newRow("link pointed elsewhere") << "relink";
    QTest::newRow("file behind the link rewritten") << "target";
}

// TZ names a file in a folder of the test's; the file changes from three hours
// east to five west, and the text follows within a second.
void TestLocalZone::zoneFileChangeIsFollowed()
{
    QFETCH(QString, change);
    const QByteArray east = zoneData("Etc/GMT-3"), west = zoneData("Etc/GMT+5");
    if (east.isEmpty() || west.isEmpty())
        QSKIP("no time zone data in /usr/share/zoneinfo");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    const QString zone = dir.filePath(QStringLiteral("zone"));
    const QString target = dir.filePath(QStringLiteral("data/east"));
    const bool linked = change == u"relink" || change == u"target";
    if (linked) {
        QVERIFY(writeFile(target, east));
        QVERIFY(QFile::link(target, zone));
    } else {
        QVERIFY(writeFile(zone, east));
    }

    qputenv("TZ", QFile::encodeName(zone));
    tzset();
    QCOMPARE(localText(Summer), QStringLiteral("15:00:00"));
    // The clock's own reading, with the zone known and nothing changed.
    QCOMPARE(localText(Winter), QStringLiteral("15:00:00"));

    if (change == u"rewrite") {
        QVERIFY(writeFile(zone, west));
    } else if (change == u"rename") {
        const QString fresh = dir.filePath(QStringLiteral("zone.new"));
        QVERIFY(writeFile(fresh, west));
        QCOMPARE(std::rename(qPrintable(fresh), qPrintable(zone)), 0);
    } else if (change == u"relink") {
        const QString other = dir.filePath(QStringLiteral("data/west"));
        const QString link = dir.filePath(QStringLiteral("zone.new"));
        QVERIFY(writeFile(other, west));
        QVERIFY(QFile::link(other, link));
        QCOMPARE(std::rename(qPrintable(link), qPrintable(zone)), 0);
    } else {
        QVERIFY(writeFile(target, west));
    }
    QTRY_COMPARE_WITH_TIMEOUT(localText(Summer), QStringLiteral("07:00:00"), 1000);
}

void TestLocalZone::secondBySecondAsTheCLibrary_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<qint64>("start"); // seconds since the epoch, UTC
    QTest::addColumn<QList<int>>("steps");
    const QList<int> onward(150, 1);
    const qint64 spring =
        QDateTime(QDate(2024, 3, 31), QTime(0, 58, 45), Qt::UTC).toSecsSinceEpoch();
    const qint64 autumn =
        QDateTime(QDate(2024, 10, 27), QTime(0, 58, 45), Qt::UTC).toSecsSinceEpoch();
    QTest::newRow("summer time starts") << QByteArray("Europe/Berlin") << spring << onward;
    QTest::newRow("summer time ends") << QByteArray("Europe/Berlin") << autumn << onward;
    // A zone file of the test's own, as zic writes it: at 02:00:30 of its standard
    // time, an hour east, it moves to two hours east (01:00:30 UTC).
    QTest::newRow("a change of offset within a minute")
        << QByteArray("zic:Zone Test/Odd 1:00 - XST 2024 Mar 31 2:00:30\n 2:00 - XDT\n") << spring
        << onward;
    QTest::newRow("an offset with seconds") << QByteArray("LMT-0:19:32") << spring << onward;
    QTest::newRow("the clock set back and forward")
        << QByteArray("Asia/Kolkata") << spring
        << QList<int>{1, 1, 1, -30, 1, 1, 45, 1, -3600, 1, 1, 60, 1, 0, 1};
    // Counted with leap seconds, 23:59:60 comes once, at the minute's end.
    QTest::newRow("a leap second")
        << QByteArray("right/UTC") << qint64(BeforeLeapSecond - 60) << onward;
}

// Second after second, as the clock asks, the text is the C library's own
// conversion of each second: however the seconds are counted on within a minute,
// a change of offset, an odd offset, a clock set either way or a leap second
// comes out as it does there.
void TestLocalZone::secondBySecondAsTheCLibrary()
{
    QFETCH(QByteArray, tz);
    QFETCH(qint64, start);
    QFETCH(QList<int>, steps);
    const bool leap = tz.startsWith("right/");
    if (leap && zoneData(tz.constData()).isEmpty())
        QSKIP("no leap-second time zone data in /usr/share/zoneinfo/right");
    QTemporaryDir dir;
    if (tz.startsWith("zic:")) {
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("zone.txt"));
        QVERIFY(writeFile(source, tz.mid(4)));
        QString zic = QStandardPaths::findExecutable(QStringLiteral("zic"));
        if (zic.isEmpty())
            zic = QStandardPaths::findExecutable(QStringLiteral("zic"), {"/usr/sbin", "/sbin"});
        if (zic.isEmpty())
            QSKIP("no zic here to write a zone file with");
        QCOMPARE(QProcess::execute(zic, {"-d", dir.path(), source}), 0);
        tz = QFile::encodeName(dir.filePath(QStringLiteral("Test/Odd")));
    }
    qputenv("TZ", tz);
    tzset();
    qint64 secs = start;
    QStringList seen;
    for (int step : steps) {
        secs += step;
        const QString text = localText(secs * 1000);
        const QString expected = cText(std::time_t(secs));
        seen << text;
        QVERIFY2(text == expected,
                 qPrintable(QStringLiteral("at %1: %2 against %3, after %4")
                                .arg(secs)
                                .arg(text, expected, seen.mid(seen.size() - 5, 4).join(u' '))));
    }
    if (leap)
        QVERIFY2(seen.contains(QStringLiteral("23:59:60")), qPrintable(seen.join(u' ')));
}

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_localzone.moc"
