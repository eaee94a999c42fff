// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"
#include "tests/support/XScreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>

#include <sys/prctl.h>

using namespace E2E;

// The real clock sleeps while nobody can see it (no wake-ups at all) and, once it
// can be seen again, the picture on the screen changes with every second as before.
// What the X server says of the window counts, not what a window manager last
// said of it.
class TestAsleepE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hiddenThenSeen_data();
    void hiddenThenSeen();
    void partlyCoveredTicks();
    void windowManagerGoneWhileMinimized_data();
    void windowManagerGoneWhileMinimized();
};

using XScreen::connection;
using XScreen::Cover;

namespace {

// The times any thread of the process went to sleep of its own accord.
qint64 wakeups(qint64 pid)
{
    qint64 total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + '/' + task + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Whether the panel's picture on the screen changes twice in a row, each change
// within a second and a half of the one before: a clock that ticks.
bool ticksOnScreen(const Window& w)
{
    const QRect inside = panelInside(w);
    QImage last = grabScreen().copy(inside);
    for (int change = 0; change < 2; ++change) {
        if (!QTest::qWaitFor(
                [&] {
                    const QImage now = grabScreen().copy(inside);
                    if (now == last)
                        return false;
                    last = now;
                    return true;
                },
                1500))
            return false;
    }
    return true;
}

// Whether within the time given the process goes two and a half seconds without
// waking more than once (the window manager's doings may wake it at first).
bool sleeps(qint64 pid, int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        const qint64 before = wakeups(pid);
        QTest::qWait(2500);
        const qint64 woken = wakeups(pid) - before;
        if (woken <= 1)
            return true;
        qInfo("woke %lld times in 2.5 s", woken);
    }
    return false;
}

// The X server's map state of a window, as xwininfo prints it ("IsViewable").
QString mapState(const QString& windowId)
{
    static const QRegularExpression re(QStringLiteral("Map State:\\s*(\\S+)"));
    return re.match(run("xwininfo", {"-id", windowId})).captured(1);
}

// Waits until the window is on the screen again with its client area where it
// was, on two looks in a row, and says where it is if not. Where it was is not
// enough: a minimized window keeps its place while hidden, so a look taken before
// the window manager gets to the restore finds it there, and openbox then slides
// the frame in from the bottom of the screen.
QString backInPlace(const Window& w, const QRect& place, int timeoutMs = 10000)
{
    QRect now;
    QString state;
    int inPlace = 0;
    if (QTest::qWaitFor(
            [&] {
                state = mapState(w.id);
                now = geometry(w.id).client;
                inPlace = state == QLatin1String("IsViewable") && now == place ? inPlace + 1 : 0;
                return inPlace == 2;
            },
            timeoutMs))
        return {};
    return QStringLiteral("the client area is at %1,%2 %3x%4 (%5), not on the screen at "
                          "%6,%7 %8x%9")
        .arg(now.x())
        .arg(now.y())
        .arg(now.width())
        .arg(now.height())
        .arg(state)
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

// Whether within the time given the process goes four seconds waking at most six
// times: once a second, and what a second's edge and a busy machine may add.
bool wakesOncePerSecond(qint64 pid, int timeoutMs = 16000)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        const qint64 before = wakeups(pid);
        QTest::qWait(4000);
        const qint64 woken = wakeups(pid) - before;
        if (woken <= 6)
            return true;
        qInfo("woke %lld times in 4 s", woken);
    }
    return false;
}

enum class Hide
{
    Minimize,
    Cover,
    ViewOtherDesktop,
    MoveToOtherDesktop,
    UnmapByAnotherProgram,
};

// Set in the copy of this program that runs a test on a screen of its own.
constexpr char OwnScreenVariable[] = "TOLVO_TEST_OWN_SCREEN";

bool onOwnScreen()
{
    return qEnvironmentVariableIsSet(OwnScreenVariable);
}

// Runs one test function (with its data row, "function:row") in a copy of this
// program on an Xvfb screen of its own, for a test that ends the screen's window
// manager. Empty when it passed, else what the copy printed.
QString runOnOwnScreen(const QString& function)
{
    // Ended with this program, even when its watchdog aborts it: the copy's clock
    // and window manager then lose their screen and end too.
    const auto endedWithUs = [] { prctl(PR_SET_PDEATHSIG, SIGTERM); };
    QProcess xvfb;
    xvfb.setChildProcessModifier(endedWithUs);
    const QString display = startXvfb(xvfb, {"-screen", "0", "1280x1024x24"});
    QString fault;
    if (display.isEmpty()) {
        fault = QStringLiteral("Xvfb named no screen within 30 s: ") +
                QString::fromLocal8Bit(xvfb.readAllStandardError());
    } else {
        QProcess copy;
        copy.setChildProcessModifier(endedWithUs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert(OwnScreenVariable, "1");
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QCoreApplication::applicationFilePath(), {function});
        // Within this function's own limit, so a copy that hangs is reported here.
        const bool finished = copy.waitForStarted() && copy.waitForFinished(45000);
        if (!finished) {
            copy.kill();
            copy.waitForFinished(3000);
        }
        const QString output = QString::fromLocal8Bit(copy.readAll());
        if (!finished)
            fault =
                QStringLiteral("the copy on its own screen did not end within 45 s:\n") + output;
        else if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
            fault = QStringLiteral("the copy on its own screen failed:\n") + output;
    }
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) {
        xvfb.kill();
        xvfb.waitForFinished(3000);
    }
    return fault;
}

} // namespace

void TestAsleepE2E::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        QSKIP("needs an X display");
    // A second desktop to look at and to move the clock to.
    if (!onOwnScreen())
        run("wmctrl", {"-n", "2"});
}

void TestAsleepE2E::hiddenThenSeen_data()
{
    QTest::addColumn<Hide>("hide");
    QTest::newRow("minimized and restored") << Hide::Minimize;
    QTest::newRow("covered and uncovered") << Hide::Cover;
    QTest::newRow("another desktop looked at, then this one") << Hide::ViewOtherDesktop;
    QTest::newRow("moved to another desktop and back") << Hide::MoveToOtherDesktop;
    // The window manager's state stays normal throughout: only the server tells.
    QTest::newRow("unmapped and mapped by another program") << Hide::UnmapByAnotherProgram;
}

void TestAsleepE2E::hiddenThenSeen()
{
    QFETCH(Hide, hide);
    TempConfig config;
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    QVERIFY2(ticksOnScreen(*w), "the clock does not tick once shown");
    const QRect place = geometry(w->id).client;

    std::unique_ptr<Cover> cover;
    switch (hide) {
    case Hide::Minimize:
        run("xdotool", {"windowminimize", QString::number(windowNumber(w->id))});
        break;
    case Hide::Cover:
        cover = std::make_unique<Cover>();
        break;
    case Hide::ViewOtherDesktop:
        run("wmctrl", {"-s", "1"});
        break;
    case Hide::MoveToOtherDesktop:
        run("wmctrl", {"-i", "-r", w->id, "-t", "1"});
        break;
    case Hide::UnmapByAnotherProgram:
        run("xdotool", {"windowunmap", QString::number(windowNumber(w->id))});
        break;
    }
    QVERIFY2(sleeps(clock.pid()), "the hidden clock goes on waking");

    switch (hide) {
    case Hide::Minimize:
        run("wmctrl", {"-i", "-a", w->id});
        break;
    case Hide::Cover:
        cover.reset();
        break;
    case Hide::ViewOtherDesktop:
        run("wmctrl", {"-s", "0"});
        break;
    case Hide::MoveToOtherDesktop:
        run("wmctrl", {"-i", "-r", w->id, "-t", "0"});
        break;
    case Hide::UnmapByAnotherProgram:
        run("xdotool", {"windowmap", QString::number(windowNumber(w->id))});
        break;
    }
    // The window manager's restore may take a moment to bring it back in place.
    const QString moved = backInPlace(*w, place);
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
    const QString fault = clock.expectPictureChangesEachSecond(*w, 4);
    QVERIFY2(fault.isEmpty(), qPrintable("seen again: " + fault));
}

// A window over part of the clock leaves the rest of it in sight, the seconds too.
void TestAsleepE2E::partlyCoveredTicks()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    QVERIFY2(ticksOnScreen(*w), "the clock does not tick once shown");
    const QRect client = geometry(w->id).client;
    // The left half: the seconds, right of the middle, stay in sight.
    Cover cover(QRect(client.topLeft(), QSize(client.width() / 2, client.height())));
    const QString fault = clock.expectPictureChangesEachSecond(*w, 5);
    QVERIFY2(fault.isEmpty(), qPrintable("half covered: " + fault));
}

void TestAsleepE2E::windowManagerGoneWhileMinimized_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("window manager ended") << int(SIGTERM);
    QTest::newRow("window manager crashed") << int(SIGKILL);
}

// A departing window manager maps the windows it hid, and the minimized state it
// set on them stays: the clock is on the screen and must tick there.
void TestAsleepE2E::windowManagerGoneWhileMinimized()
{
    QFETCH(int, signal);
    if (!onOwnScreen()) {
        // The test's screen keeps its window manager: this runs on a screen of its own.
        const QString fault = runOnOwnScreen(QStringLiteral("windowManagerGoneWhileMinimized:") +
                                             QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        return;
    }

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess wm;
    QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
    wmEnv.insert("HOME", home.path());
    wm.setProcessEnvironment(wmEnv);
    wm.start("openbox", {"--sm-disable"});
    QVERIFY2(wm.waitForStarted(), "openbox did not start");
    int managing = -1;
    const bool ended = QTest::qWaitFor(
        [&] {
            run("wmctrl", {"-m"}, &managing);
            return managing == 0 || wm.state() == QProcess::NotRunning;
        },
        30000);
    QVERIFY2(ended && managing == 0, "openbox did not take the screen within 30 s");
    // Named is not yet managing: a clock mapped now could be left unmanaged.
    const QString ready = waitForWindowManager();
    QVERIFY2(ready.isEmpty(), qPrintable(ready));

    TempConfig config;
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY2(w, qPrintable(QStringLiteral("no clock window within 20 s (%1); it printed: %2")
                               .arg(clock.isRunning() ? "running" : "ended")
                               .arg(QString::fromLocal8Bit(clock.errors()))));
    QVERIFY2(ticksOnScreen(*w), "the clock does not tick once shown");
    run("xdotool", {"windowminimize", QString::number(windowNumber(w->id))});
    QVERIFY2(sleeps(clock.pid()), "the minimized clock goes on waking");

    ::kill(pid_t(wm.processId()), signal);
    QVERIFY2(wm.waitForFinished(10000), "openbox did not end within 10 s");
    QString state;
    const bool viewable = QTest::qWaitFor(
        [&] {
            state = mapState(w->id);
            return state == QLatin1String("IsViewable");
        },
        10000);
    QVERIFY2(viewable, qPrintable("the clock is not on the screen once openbox left: " + state));
    // What makes this case: the window still says it is minimized.
    const QString wmState = run("xprop", {"-id", w->id, "WM_STATE"});
    QVERIFY2(wmState.contains(QLatin1String("Iconic")), qPrintable(wmState));

    const QString fault = clock.expectPictureChangesEachSecond(*w, 4);
    QVERIFY2(fault.isEmpty(), qPrintable("on the screen, left minimized: " + fault));
    // And each second costs what it costs any shown clock: one wake-up.
    QVERIFY2(wakesOncePerSecond(clock.pid()),
             "the clock left minimized wakes more than once a second");
}

QTEST_MAIN(TestAsleepE2E)
#include "tst_asleep_e2e.moc"
