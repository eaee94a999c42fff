// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "app/NormalBounds.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// The clock window keeps to its stored bounds while it is framed, judged by the
// frame the window system holds now; someone else's move takes the place and
// leaves the stored size, someone else's resize ends the keeping.
class TestNormalBounds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void changeNotAskedForEndsTheRecheck_data();
    void changeNotAskedForEndsTheRecheck();
    void restoreJudgedByTheFrameTheServerHolds_data();
    void restoreJudgedByTheFrameTheServerHolds();
    void emptyStatesBetweenMapAndMaximizeAreNoRestore();
    void emptyStatesAfterTheMaximizeAreNoRestore();
    void maximizeNeverTakenLeavesTheStoredBounds();
    void foreignMoveBeforeTheFirstAskStandsAtTheStoredSize();
};

namespace {

const QDateTime At140509(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC);

void showClock(TfrmMain& clock)
{
    clock.show();
    clock.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&clock));
}

// Calls back on every event of the object it filters.
class EventSpy : public QObject
{
public:
    explicit EventSpy(std::function<void(QEvent*)> seen) : seen_(std::move(seen)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        seen_(event);
        return false;
    }

private:
    std::function<void(QEvent*)> seen_;
};

// A move or a resize: the window system's report when spontaneous, the clock's
// own ask when not.
bool movedOrResized(const QEvent* e)
{
    return e->type() == QEvent::Move || e->type() == QEvent::Resize;
}

// The frames a window manager puts round the clock, as the X server would hold
// them: the maximized one has a title bar only.
const QMargins MaximizedFrame(0, 19, 0, 0);
const QMargins NormalFrame(1, 20, 1, 5);

// The clock's frame as the window system holds it now, set by the test at each
// step, where Qt's own picture of it could be behind.
void readFrameFrom(TfrmMain& clock, const QMargins& frame)
{
    auto* bounds = clock.findChild<TNormalBounds*>(QStringLiteral("NormalBounds"));
    QVERIFY(bounds);
    bounds->SetFrameReader([&frame](QWindow*) { return std::optional(frame); });
}

// The outer bounds as the server would tell them: the window and that frame.
QRect outer(const TfrmMain& clock, const QMargins& frame)
{
    return clock.geometry().marginsAdded(frame);
}

// What the window system does to the window, as the window manager does it:
// events the clock did not make.
void moveBySystem(TfrmMain& clock, const QRect& inside)
{
    bool reported = false;
    EventSpy spy([&](QEvent* e) { reported |= e->spontaneous() && movedOrResized(e); });
    clock.installEventFilter(&spy);
    clock.windowHandle()->setGeometry(inside);
    QTRY_VERIFY(reported);
    clock.removeEventFilter(&spy);
}

// The window's state as the window system reports it, with nothing else: Qt's
// window and the window manager's size stay as they are, as when marco changes
// the states it tells of and not the window.
void stateBySystem(TfrmMain& clock, Qt::WindowStates state)
{
    // The widget takes the state with an event of its own; the report is the
    // window system's.
    struct Quiet : QObject
    {
        bool eventFilter(QObject*, QEvent* e) override
        {
            return e->type() == QEvent::WindowStateChange;
        }
    } quiet;
    const Qt::WindowStates old = clock.windowState();
    clock.installEventFilter(&quiet);
    clock.overrideWindowState(state);
    clock.removeEventFilter(&quiet);
    QWindowStateChangeEvent report(old);
    QSpontaneKeyEvent::setSpontaneous(&report);
    // Delivered as the window system delivers it: sendEvent() would make it the
    // program's own.
    qApp->notify(&clock, &report);
}

} // namespace

void TestNormalBounds::init()
{
    FirstActivationDone = false;
    Settings = TSettings{};
}

void TestNormalBounds::changeNotAskedForEndsTheRecheck_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QRect>("byUser");    // where the user's drag ends, inside the frame
    QTest::addColumn<QPoint>("moveStep"); // each step of the drag before that
    QTest::addColumn<QSize>("sizeStep");

    // Bounds the window takes at once, and bounds it can never take: narrower and
    // lower than its frame, so the clock would go on asking for them.
    const QByteArray takes = "Left=100\nTop=120\nWidth=300\nHeight=100\n";
    const QByteArray never = "Left=100\nTop=120\nWidth=1\nHeight=1\n";
    QTest::newRow("taken, then moved")
        << takes << QRect(400, 300, 296, 96) << QPoint(10, 10) << QSize(0, 0);
    QTest::newRow("taken, then resized")
        << takes << QRect(102, 122, 500, 200) << QPoint(0, 0) << QSize(10, 10);
    QTest::newRow("never taken, then moved")
        << never << QRect(400, 300, 1, 1) << QPoint(10, 10) << QSize(0, 0);
    QTest::newRow("never taken, then resized")
        << never << QRect(102, 122, 500, 200) << QPoint(0, 0) << QSize(10, 10);
    QTest::newRow("never taken, then moved and resized")
        << never << QRect(400, 300, 500, 200) << QPoint(10, 10) << QSize(10, 10);
}

void TestNormalBounds::changeNotAskedForEndsTheRecheck()
{
    QFETCH(QByteArray, stored);
    QFETCH(QRect, byUser);
    QFETCH(QPoint, moveStep);
    QFETCH(QSize, sizeStep);

    TempConfig config;
    config.writeIni("[Properties]\n" + stored);
    FakeTimeSource time(At140509);
    TfrmMain clock;
    int reported = 0; // moves and resizes the window system reported
    EventSpy spy([&](QEvent* e) {
        if (e->spontaneous() && movedOrResized(e))
            ++reported;
    });
    clock.installEventFilter(&spy);
    showClock(clock);
    auto* recheck = clock.findChild<QTimer*>(QStringLiteral("BoundsRecheck"));
    QVERIFY(recheck);
    QCOMPARE(clock.frameGeometry().topLeft(), QPoint(100, 120));
    const bool takes = clock.frameGeometry().size() == QSize(300, 100);
    if (takes)
        QTRY_VERIFY(!recheck->isActive()); // matched once: done
    else
        QVERIFY(recheck->isActive());

    // The user drags the window (or its edge) in three steps, through the window
    // system as a window manager does, while the clock may still be looking again
    // at its stored bounds. The window manager's own placement may override the
    // clock's ask once just after it is shown; the user's drag goes on and stands.
    for (int step = 2; step >= 0; --step) {
        const int before = reported;
        clock.windowHandle()->setGeometry(
            QRect(byUser.topLeft() - moveStep * step, byUser.size() - sizeStep * step));
        QTRY_VERIFY(reported > before);
    }
    QTRY_VERIFY(!recheck->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(clock.geometry(), byUser);
}

namespace {

// When the window system tells of the frame the window manager answers with.
enum class FrameTold
{
    WithTheAnswer, // the server has it, Qt's picture is one event behind
    BeforeTheAnswer,
    AfterTheAnswer // the server too: a window manager descheduled in between
};

} // namespace

void TestNormalBounds::restoreJudgedByTheFrameTheServerHolds_data()
{
    QTest::addColumn<FrameTold>("told");
    // The window manager restores the window, frames it anew and answers the
    // clock's ask made with the maximized frame: the asked place shifted by the
    // frame's growth, at the asked size.
    QTest::newRow("the answer before Qt has its margins") << FrameTold::WithTheAnswer;
    QTest::newRow("the margins before the answer") << FrameTold::BeforeTheAnswer;
    QTest::newRow("the answer before the server has its margins") << FrameTold::AfterTheAnswer;
}

void TestNormalBounds::restoreJudgedByTheFrameTheServerHolds()
{
    QFETCH(FrameTold, told);
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\nMaximized=1\n");
    FakeTimeSource time(At140509);
    QMargins frame = MaximizedFrame;
    TfrmMain clock;
    readFrameFrom(clock, frame);
    showClock(clock);
    QTRY_VERIFY(clock.isMaximized());

    // The clock asks with the frame it knows, the maximized one; the window
    // manager answers it the moment it is made.
    const QRect asked(QPoint(200, 150 + MaximizedFrame.top()),
                      QSize(400, 120 - MaximizedFrame.top()));
    const QPoint grown(NormalFrame.left() - MaximizedFrame.left(),
                       NormalFrame.top() - MaximizedFrame.top());
    const QRect answer(asked.topLeft() + grown, asked.size());
    int asks = 0;
    bool answered = false;
    EventSpy windowManager([&](QEvent* e) {
        if (e->type() != QEvent::Resize)
            return;
        if (e->spontaneous()) {
            // The answer, judged by the clock once this spy has seen it.
            if (told == FrameTold::AfterTheAnswer && !answered)
                QTimer::singleShot(0, &clock, [&] { frame = NormalFrame; });
            answered = true;
            return;
        }
        ++asks;
        if (asks == 1) {
            QCOMPARE(clock.geometry(), asked);
            if (told != FrameTold::AfterTheAnswer)
                frame = NormalFrame;
        }
        // At once, or once the clock has looked again at the new frame.
        if (asks == (told == FrameTold::BeforeTheAnswer ? 2 : 1))
            clock.windowHandle()->setGeometry(answer);
    });
    clock.installEventFilter(&windowManager);
    clock.windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_VERIFY(answered);
    QTRY_COMPARE(outer(clock, frame), QRect(200, 150, 400, 120));
    auto* recheck = clock.findChild<QTimer*>(QStringLiteral("BoundsRecheck"));
    QVERIFY(recheck);
    QTRY_VERIFY(!recheck->isActive());
    QCOMPARE(outer(clock, frame), QRect(200, 150, 400, 120));
}

// marco empties the window's states for a moment while it maps a window that
// asked to be maximized: that is no restore, and asking for the bounds then
// would undo the maximize.
void TestNormalBounds::emptyStatesBetweenMapAndMaximizeAreNoRestore()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\nMaximized=1\n");
    FakeTimeSource time(At140509);
    const QMargins frame = NormalFrame;
    TfrmMain clock;
    readFrameFrom(clock, frame);
    int asks = 0; // the clock's own moves and resizes once shown
    bool shown = false;
    EventSpy spy([&](QEvent* e) {
        shown |= e->type() == QEvent::Show;
        if (shown && !e->spontaneous() && movedOrResized(e))
            ++asks;
    });
    clock.installEventFilter(&spy);
    // Mapped with no states at all, then maximized.
    clock.windowHandle()->setWindowStates(Qt::WindowNoState);
    showClock(clock);
    QTRY_VERIFY(!clock.isMaximized());
    QCoreApplication::processEvents();
    QCOMPARE(asks, 0);
    const QRect placedBySystem = clock.geometry();
    clock.windowHandle()->setWindowStates(Qt::WindowMaximized);
    QTRY_VERIFY(clock.isMaximized());
    QVERIFY(clock.geometry() != placedBySystem);
    QCOMPARE(asks, 0);

    // Restored once maximized: the stored bounds.
    clock.windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_COMPARE(outer(clock, frame), QRect(200, 150, 400, 120));
}

// marco may also maximize the mapped window first and empty its states for a
// moment after, before it sets them again: the window, still at the maximized
// size, is not restored, and an ask for the bounds then would make marco drop
// the maximize.
void TestNormalBounds::emptyStatesAfterTheMaximizeAreNoRestore()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\nMaximized=1\n");
    FakeTimeSource time(At140509);
    QMargins frame = MaximizedFrame;
    TfrmMain clock;
    readFrameFrom(clock, frame);
    showClock(clock);
    QTRY_VERIFY(clock.isMaximized());
    QTRY_VERIFY(clock.geometry().size() != QSize(400, 120));
    const QRect maximized = clock.geometry();
    int asks = 0; // the clock's own moves and resizes from now on
    EventSpy spy([&](QEvent* e) {
        if (!e->spontaneous() && movedOrResized(e))
            ++asks;
    });
    clock.installEventFilter(&spy);
    stateBySystem(clock, Qt::WindowNoState);
    QCoreApplication::processEvents();
    QCOMPARE(asks, 0);
    stateBySystem(clock, Qt::WindowMaximized);
    QCoreApplication::processEvents();
    QCOMPARE(asks, 0);
    QCOMPARE(clock.geometry(), maximized);

    // Restored by the window manager, resized as it restores: the stored bounds.
    frame = NormalFrame;
    clock.windowHandle()->setWindowStates(Qt::WindowNoState);
    QTRY_COMPARE(outer(clock, frame), QRect(200, 150, 400, 120));
}

// A window manager that maps the window without the state it asked for and
// never takes it: after the clock's patience the normal state counts, and the
// window stands at its stored bounds rather than where it was first placed.
void TestNormalBounds::maximizeNeverTakenLeavesTheStoredBounds()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\nMaximized=1\n");
    FakeTimeSource time(At140509);
    const QMargins frame = NormalFrame;
    TfrmMain clock;
    readFrameFrom(clock, frame);
    clock.windowHandle()->setWindowStates(Qt::WindowNoState);
    showClock(clock);
    QTRY_VERIFY(!clock.isMaximized());
    QVERIFY(outer(clock, frame) != QRect(200, 150, 400, 120)); // placed, not yet kept
    QTRY_COMPARE_WITH_TIMEOUT(outer(clock, frame), QRect(200, 150, 400, 120), 10000);
}

// A placement rule or a script moves the clock as it maps, before the clock has
// asked for its bounds with the window manager's frame known: the place is the
// mover's, the size still the stored one, and an ask still on its way does not
// take the window back.
void TestNormalBounds::foreignMoveBeforeTheFirstAskStandsAtTheStoredSize()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\n");
    FakeTimeSource time(At140509);
    QMargins frame; // not framed yet
    TfrmMain clock;
    readFrameFrom(clock, frame);
    showClock(clock);
    // Asked before it was framed: the stored size inside, as no frame is known.
    QCOMPARE(clock.geometry(), QRect(200, 150, 400, 120));

    frame = NormalFrame;
    const QRect moved(QPoint(500, 400), QSize(400, 120));
    moveBySystem(clock, moved);
    const QRect stands(moved.topLeft() - QPoint(frame.left(), frame.top()), QSize(400, 120));
    QTRY_COMPARE(outer(clock, frame), stands);
    // The window manager's answer to the ask made before the move, late.
    moveBySystem(clock,
                 QRect(QPoint(200, 150) + QPoint(frame.left(), frame.top()), QSize(400, 120)));
    QTRY_COMPARE(outer(clock, frame), stands);
    auto* recheck = clock.findChild<QTimer*>(QStringLiteral("BoundsRecheck"));
    QVERIFY(recheck);
    QTRY_VERIFY(!recheck->isActive());
    QCOMPARE(outer(clock, frame), stands);
}

TOLVO_TEST_MAIN(TestNormalBounds)
#include "tst_normalbounds.moc"
