// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SecondTimer.h"
#include "platform/system/TimeSource.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

// The tick: when it wakes, what it does when it wakes early or the clock is set,
// and the system's sources it wakes by.
class TestSecondTimer : public QObject
{
    Q_OBJECT
private slots:
    void nextSecondBoundary_data();
    void nextSecondBoundary();
    void secondDeadline_data();
    void secondDeadline();
    void realTimeExpiry_data();
    void realTimeExpiry();
    void firesAtEachSecondAndArmsTheNext();
    void earlyWakeWaitsForTheSecond();
    void nextSecondArmedBeforeTheHandlersRun();
    void clockSet_data();
    void clockSet();
    void clockFoundFarBehindRefreshesAtOnce();
    void stopLeavesNoWake();
    void systemSources_data();
    void systemSources();
    void wakeNeverBeforeTheSecond_data();
    void wakeNeverBeforeTheSecond();
    void timerFdHearsTheClockSet_data();
    void timerFdHearsTheClockSet();
};

namespace {

// Hears the timer's firings.
class Listen final : public TSecondTimer::Listener
{
public:
    explicit Listen(std::function<void()> fired) : fired_(std::move(fired)) {}
    void OnTimer(TSecondTimer&) override { fired_(); }

private:
    std::function<void()> fired_;
};

// 12:00:00.250 UTC on 1 June 2026.
QDateTime noonish()
{
    return QDateTime(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::UTC);
}

// A waiter that runs a function.
class FunctionWaiter final : public TTimeSource::Waiter
{
public:
    explicit FunctionWaiter(std::function<void(TTimeSource::Wake)> woken) : woken_(std::move(woken))
    {}
    void Woken(TTimeSource::Wake why) override { woken_(why); }

private:
    std::function<void(TTimeSource::Wake)> woken_;
};

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// CLOCK_REALTIME less CLOCK_MONOTONIC: it moves when the clock is set, and
// otherwise only by a time service's slewing, at most half a millisecond a second.
struct ClockOffset
{
    qint64 ns = 0;
    qint64 uncertainty = std::numeric_limits<qint64>::max();
    qint64 monotonic = 0;
};

ClockOffset clockOffset()
{
    ClockOffset best;
    for (int i = 0; i < 5; ++i) {
        timespec a{}, r{}, b{};
        clock_gettime(CLOCK_MONOTONIC, &a);
        clock_gettime(CLOCK_REALTIME, &r);
        clock_gettime(CLOCK_MONOTONIC, &b);
        const qint64 half = (nanoseconds(b) - nanoseconds(a)) / 2 + 1;
        if (half < best.uncertainty)
            best = {nanoseconds(r) - nanoseconds(a) - half, half, nanoseconds(a)};
    }
    return best;
}

// How far the clock was set between two readings; 0 when reading and slewing
// explain the difference.
qint64 clockSetBetween(const ClockOffset& before, const ClockOffset& after)
{
    const qint64 moved = after.ns - before.ns;
    const qint64 slewed = (after.monotonic - before.monotonic) / 2000;
    const qint64 slack = before.uncertainty + after.uncertainty + slewed + 20000;
    return qAbs(moved) > slack ? moved : 0;
}

// The process's timerfds, by descriptor.
QList<int> timerFds()
{
    QList<int> fds;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n > 0 && std::strcmp(target, "anon_inode:[timerfd]") == 0)
            fds << name.toInt();
    }
    return fds;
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

void TestSecondTimer::secondDeadline_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<qint64>("deadline");
    QTest::addColumn<qint64>("seconds"); // of the expiry
    QTest::addColumn<qint64>("nanoseconds");

    // 1 June 2026 12:00:00 UTC is 1780315200 s after the epoch.
    QTest::newRow("12:00:00.600: the next .000")
        << qint64(1780315200600) << qint64(1780315201000) << qint64(1780315201) << qint64(0);
    QTest::newRow("exactly 12:00:00.000: one second later")
        << qint64(1780315200000) << qint64(1780315201000) << qint64(1780315201) << qint64(0);
    QTest::newRow("12:00:00.999") << qint64(1780315200999) << qint64(1780315201000)
                                  << qint64(1780315201) << qint64(0);
    QTest::newRow("12:00:00.001") << qint64(1780315200001) << qint64(1780315201000)
                                  << qint64(1780315201) << qint64(0);
    QTest::newRow("after 2038's 32-bit limit")
        << qint64(2147483647500) << qint64(2147483648000) << qint64(2147483648) << qint64(0);
    QTest::newRow("the epoch") << qint64(0) << qint64(1000) << qint64(1) << qint64(0);
    // Before the epoch the second itself cannot be set: its first nanosecond, past.
    QTest::newRow("before the epoch, inside a second")
        << qint64(-1400) << qint64(-1000) << qint64(0) << qint64(1);
    QTest::newRow("a second before the epoch exactly")
        << qint64(-1000) << qint64(0) << qint64(0) << qint64(1);
    QTest::newRow("just before the epoch") << qint64(-1) << qint64(0) << qint64(0) << qint64(1);
}

void TestSecondTimer::secondDeadline()
{
    QFETCH(qint64, at);
    QFETCH(qint64, deadline);
    QFETCH(qint64, seconds);
    QFETCH(qint64, nanoseconds);
    // The second timer's deadline, and that second as the kernel's timer gets it.
    const qint64 second = NextSecondBoundary(at);
    const itimerspec expiry = RealTimeExpiry(second);
    QCOMPARE(second, deadline);
    QCOMPARE(qint64(expiry.it_value.tv_sec), seconds);
    QCOMPARE(qint64(expiry.it_value.tv_nsec), nanoseconds);
    // One shot as it stands: a repeat is the time source's to add.
    QCOMPARE(qint64(expiry.it_interval.tv_sec), qint64(0));
    QCOMPARE(qint64(expiry.it_interval.tv_nsec), qint64(0));
}

void TestSecondTimer::realTimeExpiry_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("nanoseconds");
    QTest::newRow("12:00:00.600") << qint64(1780315200600) << qint64(1780315200)
                                  << qint64(600000000);
    QTest::newRow("a millisecond after the epoch") << qint64(1) << qint64(0) << qint64(1000000);
    QTest::newRow("1.234 s") << qint64(1234) << qint64(1) << qint64(234000000);
    QTest::newRow("the epoch itself") << qint64(0) << qint64(0) << qint64(1);
    QTest::newRow("five seconds before the epoch") << qint64(-5000) << qint64(0) << qint64(1);
}

void TestSecondTimer::realTimeExpiry()
{
    QFETCH(qint64, at);
    QFETCH(qint64, seconds);
    QFETCH(qint64, nanoseconds);
    const itimerspec when = RealTimeExpiry(at);
    QCOMPARE(qint64(when.it_value.tv_sec), seconds);
    QCOMPARE(qint64(when.it_value.tv_nsec), nanoseconds);
    QCOMPARE(qint64(when.it_interval.tv_sec), qint64(0));
    QCOMPARE(qint64(when.it_interval.tv_nsec), qint64(0));
}

void TestSecondTimer::firesAtEachSecondAndArmsTheNext()
{
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    int ticks = 0;
    Listen listen([&] { ++ticks; });
    timer.SetListener(&listen);
    timer.start();
    const qint64 second = noonish().toMSecsSinceEpoch() - 250 + 1000;
    QCOMPARE(clock.wakeDeadline(), second);

    clock.advance(749);
    QCOMPARE(ticks, 0);
    clock.advance(1);
    QCOMPARE(ticks, 1);
    QCOMPARE(clock.wakeDeadline(), second + 1000);
    clock.advance(3000);
    QCOMPARE(ticks, 4);
    QCOMPARE(clock.wakeDeadline(), second + 4000);
}

void TestSecondTimer::earlyWakeWaitsForTheSecond()
{
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    int ticks = 0;
    Listen listen([&] { ++ticks; });
    timer.SetListener(&listen);
    timer.start();
    const qint64 second = clock.wakeDeadline();

    // A tick now would show the second that is already shown.
    clock.wakeEarly(1);
    QCOMPARE(ticks, 0);
    QVERIFY(clock.hasWake());
    QCOMPARE(clock.wakeDeadline(), second);
    clock.advance(1);
    QCOMPARE(ticks, 1);
}

void TestSecondTimer::nextSecondArmedBeforeTheHandlersRun()
{
    // So a handler that fails cannot stop the clock.
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    qint64 armed = 0;
    Listen listen([&] { armed = clock.hasWake() ? clock.wakeDeadline() : -1; });
    timer.SetListener(&listen);
    timer.start();
    clock.advance(750);
    QCOMPARE(armed, qint64(1780315202000)); // 12:00:02.000, when 12:00:01 is shown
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
    int ticks = 0;
    Listen listen([&] { ++ticks; });
    timer.SetListener(&listen);
    timer.start();

    const qint64 now = clock.NowMSecs() + step;
    clock.setClockMSecs(now);
    QCOMPARE(ticks, 1);
    QCOMPARE(clock.wakeDeadline(), NextSecondBoundary(now));
    clock.advance(NextSecondBoundary(now) - now);
    QCOMPARE(ticks, 2);
}

void TestSecondTimer::clockFoundFarBehindRefreshesAtOnce()
{
    // A source that cannot hear the clock being set wakes at its old instant and
    // finds the clock ten seconds behind it.
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    int ticks = 0;
    Listen listen([&] { ++ticks; });
    timer.SetListener(&listen);
    timer.start();
    clock.wakeEarly(10 * 1000);
    QCOMPARE(ticks, 1);
    QCOMPARE(clock.wakeDeadline(), NextSecondBoundary(clock.NowMSecs()));
}

void TestSecondTimer::stopLeavesNoWake()
{
    FakeTimeSource clock(noonish());
    TSecondTimer timer;
    int ticks = 0;
    Listen listen([&] { ++ticks; });
    timer.SetListener(&listen);
    timer.start();
    timer.stop();
    QVERIFY(!clock.hasWake());
    clock.advance(5000);
    QCOMPARE(ticks, 0);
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
    const std::unique_ptr<TTimeSource> source =
        timerFd ? CreateTimerFdTimeSource() : CreateQTimerTimeSource();
    QVERIFY(source);

    // A later request replaces the earlier one; an instant gone by wakes at once.
    bool replacedCalled = false;
    std::optional<TTimeSource::Wake> woken;
    FunctionWaiter replaced([&](TTimeSource::Wake) { replacedCalled = true; });
    FunctionWaiter waiter([&](TTimeSource::Wake why) { woken = why; });
    source->WakeAt(instant, replaced);
    source->WakeAt(instant, waiter);
    QTRY_VERIFY(woken.has_value());
    QCOMPARE(*woken, TTimeSource::Wake::Deadline);
    QCoreApplication::processEvents();
    QVERIFY(!replacedCalled);
    QVERIFY(source->NowMSecs() >= instant);
}

void TestSecondTimer::wakeNeverBeforeTheSecond_data()
{
    QTest::addColumn<bool>("timerFd");
    QTest::addColumn<QList<int>>("steps");
    QTest::newRow("timerfd, one second after another") << true << QList<int>{1, 1, 1};
    // The timer that goes on by itself must not wake at the second it skips.
    QTest::newRow("timerfd, a second skipped") << true << QList<int>{1, 2, 1};
    QTest::newRow("QTimer, one second after another") << false << QList<int>{1, 1};
    QTest::newRow("QTimer, a second skipped") << false << QList<int>{1, 2};
}

// The real clock, read in nanoseconds at each wake, asked for whole seconds as the
// second timer asks: a wake before its second would show the old second again,
// and one a whole second late would skip a second. How late each comes is
// measured by the benchmark. The machine's clock may be set meanwhile (a time
// service, a host stepping its guest): a wake that the clock's offset from the
// monotonic clock explains asks again for the second after it; a ClockSet or a
// wrong instant without one fails.
void TestSecondTimer::wakeNeverBeforeTheSecond()
{
    QFETCH(bool, timerFd);
    QFETCH(QList<int>, steps);
    const std::unique_ptr<TTimeSource> source =
        timerFd ? CreateTimerFdTimeSource() : CreateQTimerTimeSource();
    QVERIFY(source);
    qint64 second = NextSecondBoundary(source->NowMSecs());
    std::optional<TTimeSource::Wake> woken;
    timespec at{};
    ClockOffset offsetAt;
    FunctionWaiter waiter([&](TTimeSource::Wake why) {
        clock_gettime(CLOCK_REALTIME, &at);
        offsetAt = clockOffset();
        woken = why;
    });
    constexpr int MostSets = 3;
    for (int step : steps) {
        second += 1000 * (step - 1);
        for (int sets = 0;; ++sets) {
            woken.reset();
            const ClockOffset before = clockOffset();
            source->WakeAt(second, waiter);
            const int wait = 1000 * step + 2000;
            QVERIFY2(QTest::qWaitFor([&] { return woken.has_value(); }, wait),
                     qPrintable(QStringLiteral("no wake within %1 ms for the second %2")
                                    .arg(wait)
                                    .arg(second)));
            const qint64 atNs = nanoseconds(at);
            QString fault;
            if (*woken != TTimeSource::Wake::Deadline)
                fault = QStringLiteral("woke with ClockSet");
            else if (atNs < second * 1000000)
                fault = QStringLiteral("woke %1 ns before the second").arg(second * 1000000 - atNs);
            else if (atNs >= (second + 1000) * 1000000)
                fault = QStringLiteral("woke %1 ns after the second").arg(atNs - second * 1000000);
            if (fault.isEmpty())
                break;
            const qint64 set = clockSetBetween(before, offsetAt);
            QVERIFY2(set != 0,
                     qPrintable(fault + QStringLiteral(", and the clock was not set (its offset "
                                                       "from the monotonic clock moved %1 ns)")
                                            .arg(offsetAt.ns - before.ns)));
            if (sets == MostSets)
                QSKIP("the machine's clock was set at each of four tries");
            qInfo("%s: the clock was set by %lld ns meanwhile; asked again", qPrintable(fault),
                  set);
            second = NextSecondBoundary(source->NowMSecs()) + 1000 * (step - 1);
        }
        second += 1000;
    }
}

void TestSecondTimer::timerFdHearsTheClockSet_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<qint64>("ahead"); // of the next second, ms
    // What the kernel was asked, as it shows it: no privilege needed.
    QTest::newRow("the kernel's flags, a whole second") << "flags" << qint64(0);
    QTest::newRow("the kernel's flags, inside a second") << "flags" << qint64(1250);
    // The clock itself set back: only where setting it harms nobody.
    QTest::newRow("the clock set back") << "set" << qint64(10000);
}

// Armed on an absolute instant of the real-time clock and told when the clock is
// set, so a clock set back refreshes at once rather than at the old instant.
void TestSecondTimer::timerFdHearsTheClockSet()
{
    QFETCH(QString, check);
    QFETCH(qint64, ahead);
    if (check == "set" && qEnvironmentVariable("TOLVO_TEST_SETS_CLOCK") != QLatin1String("1"))
        QSKIP("setting the clock would set it for every program on this machine; "
              "TOLVO_TEST_SETS_CLOCK=1 lets the test do it where nobody else runs");
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fdinfo")))
        QSKIP("no /proc here to find the timer and read its flags");
    const QList<int> before = timerFds();
    const std::unique_ptr<TTimeSource> source = CreateTimerFdTimeSource();
    if (!source)
        QSKIP("this kernel has no timerfd");
    QList<int> made = timerFds();
    for (int fd : before)
        made.removeAll(fd);
    QVERIFY2(made.size() == 1, qPrintable(QStringLiteral("%1 new timerfds").arg(made.size())));

    std::optional<TTimeSource::Wake> woken;
    QElapsedTimer since;
    qint64 wokenAfter = -1;
    FunctionWaiter waiter([&](TTimeSource::Wake why) {
        wokenAfter = since.isValid() ? since.elapsed() : -1;
        woken = why;
    });
    const qint64 instant = NextSecondBoundary(source->NowMSecs()) + ahead;
    source->WakeAt(instant, waiter);

    if (check == "flags") {
        QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(made.first()));
        QVERIFY2(info.open(QIODevice::ReadOnly), qPrintable(info.errorString()));
        const QString text = QString::fromLatin1(info.readAll());
        const QRegularExpressionMatch flags =
            QRegularExpression(QStringLiteral("settime flags:\\s*(\\d+)")).match(text);
        QVERIFY2(flags.hasMatch(), qPrintable(text));
        bool ok = false;
        const int value = flags.captured(1).toInt(&ok, 8);
        QVERIFY2(ok, qPrintable(text));
        QVERIFY2(value & TFD_TIMER_ABSTIME, qPrintable("not an absolute instant: " + text));
        QVERIFY2(value & TFD_TIMER_CANCEL_ON_SET,
                 qPrintable("not cancelled when the clock is set: " + text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("clockid:\\s*0\\n"))),
                 qPrintable("not the real-time clock: " + text));
        QVERIFY(!woken);
        return;
    }

    // Set to the time it reads: back by the moment between the two calls.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    since.start();
    if (clock_settime(CLOCK_REALTIME, &now) != 0)
        QSKIP(qPrintable(QStringLiteral("may not set the clock here: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    QVERIFY2(QTest::qWaitFor([&] { return woken.has_value(); }, 2000),
             "no wake within 2 s of the clock being set");
    QCOMPARE(*woken, TTimeSource::Wake::ClockSet);
    QVERIFY2(wokenAfter < 100, qPrintable(QStringLiteral("woke %1 ms after").arg(wokenAfter)));
}

TOLVO_TEST_MAIN(TestSecondTimer)
#include "tst_secondtimer.moc"
