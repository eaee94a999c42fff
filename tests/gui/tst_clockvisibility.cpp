// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/system/SecondTimer.h"
#include "platform/system/WindowCover.h"
#include "platform/system/WindowVisibility.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QSignalSpy>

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
    void minimizedStateAgainstTheServer_data();
    void minimizedStateAgainstTheServer();
    void leftMinimizedIsRevealedWhenTheServerShowsIt();
    void frameHiddenJustAfterTheMinimizeIsNoticed();
    void restoredUnderTheWindowManagersSlideIsRevealedOnceUncovered();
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

// What the window system says of the window, as the test sets it.
struct ServerWord
{
    std::optional<bool> viewable;
    bool covered = false;
    std::function<void()> changed;
};

class FakeCover : public TWindowCover
{
public:
    explicit FakeCover(const ServerWord& word) : word_(word) {}
    void Watch(QWindow*) override {}
    bool Covered() const override { return word_.covered; }
    std::optional<bool> Viewable() const override { return word_.viewable; }

private:
    const ServerWord& word_;
};

TWindowVisibility::CoverMaker toldBy(ServerWord& word)
{
    return [&word](std::function<void()> changed) {
        word.changed = std::move(changed);
        return std::make_unique<FakeCover>(word);
    };
}

enum class Server
{
    TellsNothing,
    HasItOnTheScreen,
    HasItOffTheScreen,
};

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

void TestClockVisibility::minimizedStateAgainstTheServer_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("unseen");
    QTest::newRow("no window system to ask") << Server::TellsNothing << false << true;
    QTest::newRow("hidden by its window manager") << Server::HasItOffTheScreen << false << true;
    // Its window manager gone, the window is back on the screen.
    QTest::newRow("on the screen") << Server::HasItOnTheScreen << false << false;
    QTest::newRow("on the screen under another window") << Server::HasItOnTheScreen << true << true;
}

// A window marked minimized is unseen unless the window system has it on the
// screen; covered completely, it is unseen all the same.
void TestClockVisibility::minimizedStateAgainstTheServer()
{
    QFETCH(Server, server);
    QFETCH(bool, covered);
    QFETCH(bool, unseen);
    ServerWord word;
    QWidget window;
    auto* visibility = new TWindowVisibility(&window, toldBy(word));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!visibility->Unseen());

    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    if (server != Server::TellsNothing)
        word.viewable = server == Server::HasItOnTheScreen;
    word.covered = covered;
    QCOMPARE(visibility->Unseen(), unseen);
}

// Found unseen while hidden, the window is revealed once the server has it on the
// screen, though the minimized state stays.
void TestClockVisibility::leftMinimizedIsRevealedWhenTheServerShowsIt()
{
    ServerWord word;
    word.viewable = true;
    QWidget window;
    auto* visibility = new TWindowVisibility(&window, toldBy(word));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy revealed(visibility, &TWindowVisibility::Revealed);

    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    word.viewable = false;
    QVERIFY(visibility->Unseen());
    revealed.clear();
    // Told of a change that leaves it hidden: nothing.
    word.changed();
    QCOMPARE(revealed.count(), 0);

    // The window manager ends and maps the window: its visibility changes.
    word.viewable = true;
    word.changed();
    QCOMPARE(revealed.count(), 1);
    QVERIFY(window.isMinimized());
    QVERIFY(!visibility->Unseen());
}

// A window manager that hides only its frame tells the window nothing: the tick
// after the minimize finds it off the screen all the same.
void TestClockVisibility::frameHiddenJustAfterTheMinimizeIsNoticed()
{
    ServerWord word;
    word.viewable = true;
    QWidget window;
    auto* visibility = new TWindowVisibility(&window, toldBy(word));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    QVERIFY2(!visibility->Unseen(), "the frame is still on the screen");
    word.viewable = false;
    QVERIFY(visibility->Unseen());
}

// Openbox restores a window by mapping it fully covered, telling it it is no longer
// minimized, and sliding its frame into place; only at the end is it uncovered.
// The clock wakes then, not before, and not never.
void TestClockVisibility::restoredUnderTheWindowManagersSlideIsRevealedOnceUncovered()
{
    ServerWord word;
    word.viewable = true;
    QWidget window;
    auto* visibility = new TWindowVisibility(&window, toldBy(word));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy revealed(visibility, &TWindowVisibility::Revealed);

    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    word.viewable = false;
    QVERIFY(visibility->Unseen());
    revealed.clear();

    // Mapped again under the slide: covered completely, then no longer minimized.
    word.viewable = true;
    word.covered = true;
    word.changed();
    window.showNormal();
    QTRY_VERIFY(!window.isMinimized());
    QCOMPARE(revealed.count(), 0);
    QVERIFY2(visibility->Unseen(), "revealed while the slide still covers it");

    word.covered = false;
    word.changed();
    QCOMPARE(revealed.count(), 1);
    QVERIFY(!visibility->Unseen());
}

TOLVO_TEST_MAIN(TestClockVisibility)
#include "tst_clockvisibility.moc"
