// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

// The clock shows the local time of its zone, not UTC, and keeps to it from one
// second to the next, over a change to or from daylight-saving time too.
class TestLocalTime : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void clockShowsLocalTime_data();
    void clockShowsLocalTime();
};

// QtTest calls this before each data row, so no row inherits the activation flag or the settings
// left by the window of the row before.
void TestLocalTime::init()
{
    FirstActivationDone = false;
    Settings = TSettings{};
}

void TestLocalTime::clockShowsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("at"); // UTC
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("secondLater");

    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // 14:59:59 UTC plus nine hours is 23:59:59, so the next second also checks that midnight reads
    // 12:00:00 am.
    QTest::newRow("east: Tokyo, into the next day")
        << QByteArray("Asia/Tokyo") << utc(2026, 12, 20, 14, 59, 59) << "11:59:59 pm"
        << "12:00:00 am";
    QTest::newRow("west: New York")
        << QByteArray("America/New_York") << utc(2026, 12, 20, 14, 5, 9) << "9:05:09 am"
        << "9:05:10 am";
    // 3:30 UTC less eight hours is 19:30 on the previous day.
    QTest::newRow("west: Los Angeles, the day before")
        << QByteArray("America/Los_Angeles") << utc(2026, 12, 20, 3, 30, 0) << "7:30:00 pm"
        << "7:30:01 pm";
    QTest::newRow("half hour: Kolkata")
        << QByteArray("Asia/Kolkata") << utc(2026, 12, 20, 14, 5, 9) << "7:35:09 pm"
        << "7:35:10 pm";
    // The offset grows from one hour to two at 1:00 UTC, so 0:59:59 UTC reads 1:59:59 and the next
    // second skips to 3:00:00.
    QTest::newRow("Berlin into summer time: 1:59:59 then 3:00:00")
        << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 0, 59, 59) << "1:59:59 am"
        << "3:00:00 am";
    // The offset drops from two hours to one at 1:00 UTC: 0:59:59 plus two is 2:59:59, then
    // 1:00:00 plus one is 2:00:00.
    QTest::newRow("Berlin out of summer time: 2:59:59 then 2:00:00")
        << QByteArray("Europe/Berlin") << utc(2026, 10, 25, 0, 59, 59) << "2:59:59 am"
        << "2:00:00 am";
    QTest::newRow("New York into summer time")
        << QByteArray("America/New_York") << utc(2026, 3, 8, 6, 59, 59) << "1:59:59 am"
        << "3:00:00 am";
}

void TestLocalTime::clockShowsLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, at);
    QFETCH(QString, shown);
    QFETCH(QString, secondLater);
    QVERIFY2(ScopedTimeZone::known(zone), "the system has no rules for " + zone);

    // Zone, configuration and time source are in place before the window is built and, being
    // declared first, are destroyed after it.
    ScopedTimeZone local(zone);
    TempConfig config;
    FakeTimeSource clock(at);
    TfrmMain w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* panel = w.findChild<TPanel*>("Panel1");
    QVERIFY(panel);
    QCOMPARE(panel->Caption(), shown);
    QCOMPARE(w.TimeText(), shown);

    // The start times have no milliseconds, so 1000 ms ends exactly on the next second. The tick
    // happens inside advance(), so the caption can be compared without running the event loop.
    clock.advance(1000);
    QCOMPARE(panel->Caption(), secondLater);
    QCOMPARE(w.TimeText(), secondLater);
}

TOLVO_TEST_MAIN(TestLocalTime)
#include "tst_localtime.moc"
