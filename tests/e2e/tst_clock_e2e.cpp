// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

#include <csignal>

using namespace E2E;

// The real program on an X screen with a window manager, driven like a person.
class TestClockE2E : public QObject
{
    Q_OBJECT
private slots:
    void opensAtDefaultBoundsInBlue();
    void faceChangesEachSecond();
    void storedBoundsAndColourApplied();
    void storedMaximizedRestoresToStoredBounds();
    void moveByAnotherProgramAtMapStands();
    void closingFullScreenKeepsStoredBounds();
    void fullScreenAtMapStays();
    void rightClickOpensMenuAtPointer();
    void closing_data();
    void closing();
    void displayGoneSavesNothing();
};

namespace {

const QByteArray SaveOnExitFile = "; kept\n[Properties]\nSaveOnExit=1\n[Mine]\nx=1\n";

QRect frameOf(const Window& w)
{
    return geometry(w.id).frame;
}

} // namespace

void TestClockE2E::opensAtDefaultBoundsInBlue()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(frameOf(*w), QRect(1, 1, 321, 81));
    E2E_TRY_COMPARE(dominantColor(panelInside(*w)), QColor(0, 0, 255));
    // The time is drawn in white as soon as the window shows.
    const QImage shot = grabScreen().copy(panelInside(*w));
    int white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            white += shot.pixelColor(x, y) == QColor(255, 255, 255);
    QVERIFY2(white > 50, qPrintable(QString::number(white)));
    QVERIFY(run("xprop", {"-id", w->id, "_NET_WM_ICON"}).contains("Icon (32 x 32)"));
    QVERIFY(!config.iniExists());
}

// Read from the screen: what a screen reader is told is worked out when asked,
// so only the pixels show a face that stopped.
void TestClockE2E::faceChangesEachSecond()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(dominantColor(panelInside(*w)), QColor(0, 0, 255));
    const QString fault = clock.expectPictureChangesEachSecond(*w, 4);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestClockE2E::storedBoundsAndColourApplied()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\nMainColor=255\n");
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(frameOf(*w), QRect(200, 150, 400, 120));
    E2E_TRY_COMPARE(dominantColor(panelInside(*w)), QColor(255, 0, 0));
}

void TestClockE2E::storedMaximizedRestoresToStoredBounds()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\nMaximized=1\n");
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // Each look spawns two programs: bounded in wall time, one look a round, and
    // the last frame seen told on failure.
    const QSize screen = grabScreen().size();
    QRect frame;
    QString states;
    const bool maximized = QTest::qWaitFor(
        [&] {
            frame = frameOf(*w);
            states = run("xprop", {"-id", w->id, "_NET_WM_STATE"});
            return frame.width() >= screen.width() - 2 &&
                   states.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                   states.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
        },
        20000);
    QVERIFY2(maximized,
             qPrintable(
                 QStringLiteral("not maximized: frame %1, %2").arg(text(frame), states.trimmed())));
    run("wmctrl", {"-i", "-r", w->id, "-b", "remove,maximized_vert,maximized_horz"});
    // The window manager and then the clock each move the window: on a busy machine
    // that takes a while.
    const QRect stored(200, 150, 400, 120);
    const bool restored = QTest::qWaitFor(
        [&] {
            frame = frameOf(*w);
            return frame == stored;
        },
        20000);
    QVERIFY2(restored, qPrintable(QStringLiteral("restored to %1").arg(text(frame))));
}

// Full screen is a passing state: closing in it keeps the bounds the clock had.
void TestClockE2E::closingFullScreenKeepsStoredBounds()
{
    TempConfig config;
    const QByteArray bounds = "[Properties]\nTop=100\nLeft=100\nHeight=81\nWidth=321\n";
    config.writeIni(bounds + "SaveOnExit=1\n");
    {
        Clock clock(config.folder());
        const auto w = clock.open();
        QVERIFY(w);
        E2E_TRY_COMPARE(frameOf(*w), QRect(100, 100, 321, 81));
        run("wmctrl", {"-i", "-r", w->id, "-b", "add,fullscreen"});
        E2E_TRY_COMPARE(frameOf(*w).size(), grabScreen().size());
        closeByWindowManager(w->id);
        QVERIFY(clock.waitForExit(5000));
        QCOMPARE(clock.exitCode(), 0);
    }
    const QByteArray after = config.readIni();
    QVERIFY2(after.startsWith(bounds), after.constData());
    QVERIFY2(after.contains("\nMaximized=0\n"), after.constData());

    Clock next(config.folder());
    const auto w = next.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(frameOf(*w), QRect(100, 100, 321, 81));
}

// Made full screen as soon as it maps (a session restoring it, a window-manager
// rule), while the clock still checks its stored bounds: it stays full screen.
void TestClockE2E::fullScreenAtMapStays()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\n");
    Clock clock(config.folder());
    QVERIFY(clock.start());
    // Its X window as soon as it exists, mapped or not, then full screen as soon as
    // the window manager takes the request.
    QString id;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     id = run("xdotool", {"search", "--pid", QString::number(clock.pid())})
                              .section(u'\n', 0, 0);
                     return !id.isEmpty();
                 },
                 20000),
             "no clock window");
    QString states;
    const auto fullScreen = [&] {
        states = run("xprop", {"-id", id, "_NET_WM_STATE"});
        return states.contains("_NET_WM_STATE_FULLSCREEN");
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     run("wmctrl", {"-i", "-r", id, "-b", "add,fullscreen"});
                     return fullScreen();
                 },
                 10000),
             "the window manager did not make the clock full screen");
    const QRect screen(QPoint(0, 0), grabScreen().size());
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // One look a round, each two programs: bounded in wall time, the last told.
    QRect frame;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     frame = geometry(id).frame;
                     return frame == screen;
                 },
                 20000),
             qPrintable(QStringLiteral("full screen at %1").arg(text(frame))));
    // It stays so past the time the clock keeps checking its bounds after it shows.
    const bool left = QTest::qWaitFor(
        [&] {
            frame = geometry(id).frame;
            return frame != screen || !fullScreen();
        },
        4000);
    QVERIFY2(
        !left,
        qPrintable(
            QStringLiteral("left full screen: frame %1, %2").arg(text(frame), states.trimmed())));
}

// A placement rule or a script that moves the clock as soon as it maps: the
// clock keeps to its stored place only against the window manager's framing, not
// against a move it did not ask for.
void TestClockE2E::moveByAnotherProgramAtMapStands()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\n");
    Clock clock(config.folder());
    QVERIFY(clock.start());
    std::optional<Window> w;
    QVERIFY(
        QTest::qWaitFor([&] { return (w = clock.findWindow("Tolvo Clock")).has_value(); }, 20000));
    run("xdotool", {"windowmove", w->id, "500", "400"});
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // Where it was moved, at its stored size: the place is the mover's, the size
    // still the clock's. One look a round, bounded in wall time, the last told.
    QRect frame;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     frame = frameOf(*w);
                     return frame.topLeft() != QPoint(200, 150) && frame.size() == QSize(400, 120);
                 },
                 10000),
             qPrintable(QStringLiteral("frame at %1").arg(text(frame))));
    const QRect there = frame;
    // It stays where it was moved, seconds later.
    const bool moved = QTest::qWaitFor(
        [&] {
            frame = frameOf(*w);
            return frame != there;
        },
        4000);
    QVERIFY2(!moved,
             qPrintable(QStringLiteral("moved to %1, now at %2").arg(text(there), text(frame))));
}

void TestClockE2E::rightClickOpensMenuAtPointer()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(dominantColor(panelInside(*w)), QColor(0, 0, 255));
    const QPoint at = geometry(w->id).client.center() + QPoint(-80, 0);
    // Just below and right of the pointer, the menu covers the blue panel.
    const QRect underMenu(at + QPoint(10, 5), QSize(30, 10));
    QCOMPARE(dominantColor(underMenu), QColor(0, 0, 255));
    click(at, 3);
    E2E_TRY_VERIFY(dominantColor(underMenu), v != QColor(0, 0, 255));
    QVERIFY(clock.waitForMenu());
    key("Escape");
    E2E_TRY_COMPARE(dominantColor(underMenu), QColor(0, 0, 255));
    QVERIFY(clock.isRunning());
}

void TestClockE2E::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saveOnExit");
    for (const char* how : {"menu Exit", "frame close button", "window manager close"}) {
        QTest::addRow("%s, saving", how) << how << true;
        QTest::addRow("%s, not saving", how) << how << false;
    }
}

void TestClockE2E::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, saveOnExit);
    TempConfig config;
    const QByteArray before = saveOnExit ? SaveOnExitFile : QByteArray("[Properties]\nLeft=30\n");
    config.writeIni(before);
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_VERIFY(geometry(w->id).frame, v.width() > 0);

    if (how == "menu Exit") {
        const auto menu = clock.openMenu(*w);
        QVERIFY(menu);
        QVERIFY(pressInMenu(*menu, "Up")); // from no selection, Up selects the last item
        key("Return");
    } else if (how == "frame close button") {
        clickCloseButton(w->id);
    } else {
        closeByWindowManager(w->id);
    }
    QVERIFY2(clock.waitForExit(5000), qPrintable(how));
    QCOMPARE(clock.exitCode(), 0);

    const QByteArray after = config.readIni();
    if (!saveOnExit) {
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(after.startsWith("; kept\n[Properties]\nSaveOnExit=1\n"));
    QVERIFY(after.contains("\n[Mine]\nx=1\n"));
    for (const char* line :
         {"\nLeft=1\n", "\nTop=1\n", "\nWidth=321\n", "\nHeight=81\n", "\nMainColor=16711680\n",
          "\nMaximized=0\n", "\n[Application]\nProgramName=Tolvo.exe\n"})
        QVERIFY2(after.contains(line), line);
}

// The X server going away ends the clock with nothing saved: there is no window
// left to take the bounds from. (The session's own end, by the session manager or
// a signal, saves: tst_sessionend_e2e.)
void TestClockE2E::displayGoneSavesNothing()
{
    TempConfig config;
    config.writeIni(SaveOnExitFile);

    // The display's end is played on a screen of the test's own.
    QProcess xvfb;
    const QByteArray display = qgetenv("DISPLAY");
    const QString ownDisplay = startXvfb(xvfb, {"-screen", "0", "640x480x24"});
    QVERIFY2(!ownDisplay.isEmpty(), xvfb.readAllStandardError().constData());
    qputenv("DISPLAY", ownDisplay.toLatin1());
    Clock clock(config.folder());
    const bool started = clock.start();
    qputenv("DISPLAY", display);
    QVERIFY(started);

    // No window manager there: wait until the clock has drawn, then end the screen.
    E2E_TRY_VERIFY(run("xwininfo", {"-display", ownDisplay, "-root", "-tree"}),
                   v.contains("Tolvo Clock"));
    xvfb.terminate();
    QVERIFY(xvfb.waitForFinished());
    QVERIFY(clock.waitForExit());
    QCOMPARE(config.readIni(), SaveOnExitFile);
}

QTEST_MAIN(TestClockE2E)
#include "tst_clock_e2e.moc"
