// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"
#include "tests/support/XScreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QtTest>

#include <xcb/xcb.h>

using namespace E2E;

// The real clock sleeps while nobody can see it (no wake-ups at all) and, once it
// can be seen again, the picture on the screen changes with every second as before.
class TestAsleepE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void hiddenThenSeen_data();
    void hiddenThenSeen();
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

enum class Hide
{
    Minimize,
    Cover,
    ViewOtherDesktop,
    MoveToOtherDesktop,
};

} // namespace

void TestAsleepE2E::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        QSKIP("needs an X display");
    // A second desktop to look at and to move the clock to.
    run("wmctrl", {"-n", "2"});
}

void TestAsleepE2E::hiddenThenSeen_data()
{
    QTest::addColumn<Hide>("hide");
    QTest::newRow("minimized and restored") << Hide::Minimize;
    QTest::newRow("covered and uncovered") << Hide::Cover;
    QTest::newRow("another desktop looked at, then this one") << Hide::ViewOtherDesktop;
    QTest::newRow("moved to another desktop and back") << Hide::MoveToOtherDesktop;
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
    }
    // The window manager's restore may take a moment to bring it back in place.
    QTRY_COMPARE_WITH_TIMEOUT(geometry(w->id).client, place, 10000);
    QVERIFY2(ticksOnScreen(*w), "the clock seen again does not tick on the screen");
}

QTEST_MAIN(TestAsleepE2E)
#include "tst_asleep_e2e.moc"
