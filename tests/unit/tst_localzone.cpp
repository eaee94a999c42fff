// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/LocalZone.h"
#include "platform/values/TimeText.h"

#include <QDateTime>
#include <QFile>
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

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_localzone.moc"
