// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/system/SecondTimer.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QAccessible>

// A clock that nobody can see draws nothing, and shows the right time the moment
// it can be seen again.
class TestClockVisibility : public QObject
{
    Q_OBJECT
private slots:
    void ticksWhileShown();
    void minimizedClockCatchesUpWhenRestored();
    void minimizedClockSleepsAndTicksAgainWhenRestored();
    void clockSetWhileShownRefreshesAtOnce();
};

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 6, 1), QTime(h, m, s, ms), Qt::UTC);
}

void showClock(TfrmMain& clock)
{
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
}

} // namespace

void TestClockVisibility::ticksWhileShown()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    showClock(clock);
    time.advance(500);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));
}

void TestClockVisibility::minimizedClockCatchesUpWhenRestored()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    showClock(clock);
    time.advance(500);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    clock.showMinimized();
    QTRY_VERIFY(clock.isMinimized());
    time.advance(3000);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    // Shown again between two ticks: up to date without waiting for the next.
    time.advance(400);
    clock.showNormal();
    QTRY_COMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:12 pm"));
}

void TestClockVisibility::minimizedClockSleepsAndTicksAgainWhenRestored()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    showClock(clock);
    auto* timer = clock.findChild<TSecondTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    time.advance(500);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    clock.showMinimized();
    QTRY_VERIFY(clock.isMinimized());
    // The first tick that finds it minimized is the last until it is restored.
    time.advance(1000);
    QVERIFY2(!time.hasWake(), "a minimized clock still asks to be woken");
    QVERIFY(!timer->isActive());
    time.advance(60 * 1000);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    // A screen reader asking meanwhile hears the time of asking, not the one drawn.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(clock.Panel1);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("2:06:10 pm"));

    time.advance(300);
    clock.showNormal();
    QTRY_COMPARE(clock.Panel1->Caption(), QStringLiteral("2:06:10 pm"));
    QVERIFY2(time.hasWake(), "the restored clock is not woken again");
    QCOMPARE(time.wakeDeadline(), at(14, 6, 11).toMSecsSinceEpoch());
    time.advance(700);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:06:11 pm"));
    time.advance(1000);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:06:12 pm"));
}

void TestClockVisibility::clockSetWhileShownRefreshesAtOnce()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    showClock(clock);
    time.advance(500);
    time.setClock(at(9, 30, 0, 100));
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("9:30:00 am"));
}

TOLVO_TEST_MAIN(TestClockVisibility)
#include "tst_clockvisibility.moc"
