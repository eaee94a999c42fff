// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QTimer>
#include <QWindow>

// The clock window keeps to its stored bounds while it is framed, and no longer
// once someone else moves or resizes it.
class TestNormalBounds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void changeNotAskedForEndsTheRecheck_data();
    void changeNotAskedForEndsTheRecheck();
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
        if (e->spontaneous() && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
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

TOLVO_TEST_MAIN(TestNormalBounds)
#include "tst_normalbounds.moc"
