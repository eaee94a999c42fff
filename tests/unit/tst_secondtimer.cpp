// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SecondTimer.h"
#include "platform/TimeSource.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

// The tick: when it wakes, what it does when it wakes early or the clock is set,
// and the system's sources it wakes by.
class TestSecondTimer : public QObject
{
    Q_OBJECT
private slots:
    void nextSecondBoundary_data();
    void nextSecondBoundary();
    void firesAtEachSecondAndArmsTheNext();
    void earlyWakeWaitsForTheSecond();
    void clockSet_data();
    void clockSet();
    void clockFoundFarBehindRefreshesAtOnce();
    void stopLeavesNoWake();
    void systemSources_data();
    void systemSources();
};

namespace {

// 12:00:00.250 UTC on 1 June 2026.
QDateTime noonish()
{
    return QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::UTC);
}

} // namespace

void TestSecondTimer::nextSecondBoundary_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<qint64>("next");
    QTest::newRow("inside a second") << qint64(1234) << qint64(2000);
    QTest::newRow("just before a second") << qint64(1999) << qint64(2000);
    QTest::newRow("on a second: the next one") << qint64(2000) << qint64(3000);
    QTest::newRow("the epoch") << qint64(0) << qint64(1000);
    QTest::newRow("just before the epoch") << qint64(-1) << qint64(0);
    QTest::newRow("inside a second before the epoch") << qint64(-1500) << qint64(-1000);
    QTest::newRow("on a second before the epoch") << qint64(-1000) << qint64(0);
    QTest::newRow("year 2100") << qint64(4102444800123) << qint64(4102444801000);
}

void TestSecondTimer::nextSecondBoundary()
{
    QFETCH(qint64, at);
    QFETCH(qint64, next);
    QCOMPARE(NextSecondBoundary(at), next);
}

void TestSecondTimer::firesAtEachSecondAndArmsTheNext()
{
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    QSignalSpy ticks(&timer, &TSecondTimer::timeout);
    timer.start();
    const qint64 second = noonish().toMSecsSinceEpoch() - 250 + 1000;
    QCOMPARE(clock.wakeDeadline(), second);

    clock.advance(749);
    QCOMPARE(ticks.count(), 0);
    clock.advance(1);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(clock.wakeDeadline(), second + 1000);
    clock.advance(3000);
    QCOMPARE(ticks.count(), 4);
    QCOMPARE(clock.wakeDeadline(), second + 4000);
}

void TestSecondTimer::earlyWakeWaitsForTheSecond()
{
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    QSignalSpy ticks(&timer, &TSecondTimer::timeout);
    timer.start();
    const qint64 second = clock.wakeDeadline();

    // A tick now would show the second that is already shown.
    clock.wakeEarly(1);
    QCOMPARE(ticks.count(), 0);
    QVERIFY(clock.hasWake());
    QCOMPARE(clock.wakeDeadline(), second);
    clock.advance(1);
    QCOMPARE(ticks.count(), 1);
}

void TestSecondTimer::clockSet_data()
{
    QTest::addColumn<qint64>("step");
    QTest::newRow("back half a second") << qint64(-500);
    QTest::newRow("back an hour") << qint64(-3600 * 1000);
    QTest::newRow("forward a little, inside the second") << qint64(300);
    QTest::newRow("forward a day") << qint64(24 * 3600 * 1000);
    QTest::newRow("to before the epoch") << -noonish().toMSecsSinceEpoch() - 1500;
}

void TestSecondTimer::clockSet()
{
    QFETCH(qint64, step);
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    QSignalSpy ticks(&timer, &TSecondTimer::timeout);
    timer.start();

    const qint64 now = clock.nowMSecs() + step;
    clock.setClockMSecs(now);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(clock.wakeDeadline(), NextSecondBoundary(now));
    clock.advance(NextSecondBoundary(now) - now);
    QCOMPARE(ticks.count(), 2);
}

void TestSecondTimer::clockFoundFarBehindRefreshesAtOnce()
{
    // A source that cannot hear the clock being set wakes at its old instant and
    // finds the clock ten seconds behind it.
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    QSignalSpy ticks(&timer, &TSecondTimer::timeout);
    timer.start();
    clock.wakeEarly(10 * 1000);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(clock.wakeDeadline(), NextSecondBoundary(clock.nowMSecs()));
}

void TestSecondTimer::stopLeavesNoWake()
{
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    QSignalSpy ticks(&timer, &TSecondTimer::timeout);
    timer.start();
    timer.stop();
    QVERIFY(!clock.hasWake());
    clock.advance(5000);
    QCOMPARE(ticks.count(), 0);
}

void TestSecondTimer::systemSources_data()
{
    QTest::addColumn<bool>("timerFd");
    QTest::addColumn<qint64>("instant");
    const qint64 past = QDateTime::currentMSecsSinceEpoch() - 5000;
    QTest::newRow("timerfd, a past instant") << true << past;
    QTest::newRow("timerfd, the epoch itself") << true << qint64(0);
    QTest::newRow("timerfd, before the epoch") << true << qint64(-5000);
    QTest::newRow("QTimer, a past instant") << false << past;
}

void TestSecondTimer::systemSources()
{
    QFETCH(bool, timerFd);
    QFETCH(qint64, instant);
    const std::unique_ptr<TimeSource> source =
        timerFd ? CreateTimerFdTimeSource() : CreateQTimerTimeSource();
    QVERIFY(source);

    // A later request replaces the earlier one; an instant gone by wakes at once.
    bool replacedCalled = false;
    std::optional<TimeSource::Wake> woken;
    source->wakeAt(instant, [&](TimeSource::Wake) { replacedCalled = true; });
    source->wakeAt(instant, [&](TimeSource::Wake why) { woken = why; });
    QTRY_VERIFY(woken.has_value());
    QCOMPARE(*woken, TimeSource::Wake::Deadline);
    QCoreApplication::processEvents();
    QVERIFY(!replacedCalled);
    QVERIFY(source->nowMSecs() >= instant);
}

TOLVO_TEST_MAIN(TestSecondTimer)
#include "tst_secondtimer.moc"
