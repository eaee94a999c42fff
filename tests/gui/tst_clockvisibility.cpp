// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

// A clock that nobody can see draws nothing, and shows the right time the moment
// it can be seen again.
class TestClockVisibility : public QObject
{
    Q_OBJECT
private slots:
    void ticksWhileShown();
    void minimizedClockCatchesUpWhenRestored();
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
    QVERIFY(time.hasWake());

    // Shown again between two ticks: up to date without waiting for the next.
    time.advance(400);
    clock.showNormal();
    QTRY_COMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:12 pm"));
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
