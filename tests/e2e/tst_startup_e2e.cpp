// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

#include <csignal>

using namespace E2E;

// How the clock starts: it takes no command line, says so when it finds no
// display, and opens whatever bounds the file holds.
class TestStartupE2E : public QObject
{
    Q_OBJECT
private slots:
    void argumentsAreIgnored_data();
    void argumentsAreIgnored();
    void noDisplayEndsInOneLine_data();
    void noDisplayEndsInOneLine();
    void boundsAtTheLimits_data();
    void boundsAtTheLimits();
};

namespace {

QStringList lines(const QByteArray& text)
{
    QStringList all;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty() && !line.startsWith("QStandardPaths:"))
            all.append(QString::fromLocal8Bit(line));
    return all;
}

} // namespace

void TestStartupE2E::argumentsAreIgnored_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-qwindowtitle") << QStringList{"-qwindowtitle", "Hacked"};
    QTest::newRow("-geometry") << QStringList{"-geometry", "200x100+600+500"};
    QTest::newRow("-style") << QStringList{"-style", "Windows"};
    QTest::newRow("all three and more")
        << QStringList{"-qwindowtitle", "Hacked",          "-style", "Windows",
                       "-geometry",     "200x100+600+500", "--help", "file.ini"};
}

// The title, the place and the size are the clock's own and the stored place
// comes back unchanged; one line on standard error says the arguments are ignored.
void TestStartupE2E::argumentsAreIgnored()
{
    QFETCH(QStringList, arguments);
    TempConfig config;
    const QByteArray stored =
        "[Properties]\nSaveOnExit=1\nLeft=70\nTop=60\nWidth=400\nHeight=100\n";
    config.writeIni(stored);
    Clock clock(config.folder());
    clock.setArguments(arguments);
    const auto w = clock.open();
    QVERIFY(w);
    QCOMPARE(w->title, QStringLiteral("Tolvo Clock"));
    QTRY_COMPARE_WITH_TIMEOUT(geometry(w->id).frame, QRect(70, 60, 400, 100), 10000);
    activate(w->id);
    QVERIFY(waitForActive(*w));
    key("alt+F4");
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    const QStringList said = lines(clock.errors());
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.front().contains("ignored"), qPrintable(said.front()));
    const QByteArray saved = config.readIni();
    for (const char* line : {"\nLeft=70\n", "\nTop=60\n", "\nWidth=400\n", "\nHeight=100\n"})
        QVERIFY2(saved.contains(line), line);
}

void TestStartupE2E::noDisplayEndsInOneLine_data()
{
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, or none
    QTest::addColumn<bool>("runs");
    QTest::newRow("no platform asked for") << QString() << false;
    QTest::newRow("X11 asked for") << "xcb" << false;
    QTest::newRow("Wayland asked for") << "wayland" << false;
    QTest::newRow("offscreen asked for") << "offscreen" << true;
}

// Without DISPLAY and WAYLAND_DISPLAY: one line and exit 1, no abort; a platform
// that needs no display still runs.
void TestStartupE2E::noDisplayEndsInOneLine()
{
    QFETCH(QString, platform);
    QFETCH(bool, runs);
    TempConfig config;
    QTemporaryDir runtime; // holds no wayland-0
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CONFIG_HOME", config.folder());
    QProcess clock;
    clock.setProcessEnvironment(env);
    clock.start(qEnvironmentVariable("TOLVO_BINARY"), {});
    QVERIFY(clock.waitForStarted(5000));
    if (runs) {
        QVERIFY(!clock.waitForFinished(1500));
        ::kill(pid_t(clock.processId()), SIGTERM);
        QVERIFY(clock.waitForFinished(5000));
        QCOMPARE(clock.exitStatus(), QProcess::NormalExit);
        QCOMPARE(clock.exitCode(), 0);
        return;
    }
    QVERIFY(clock.waitForFinished(10000));
    QCOMPARE(clock.exitStatus(), QProcess::NormalExit);
    QCOMPARE(clock.exitCode(), 1);
    const QStringList said = lines(clock.readAllStandardError());
    QCOMPARE(said, QStringList{"tolvo: no X11 or Wayland display to open (neither DISPLAY nor "
                               "WAYLAND_DISPLAY is set)"});
}

void TestStartupE2E::boundsAtTheLimits_data()
{
    QTest::addColumn<QByteArray>("bounds");
    QTest::newRow("all four at the greatest")
        << QByteArray("Left=2147483647\nTop=2147483647\nWidth=2147483647\nHeight=2147483647\n");
    QTest::newRow("all four at the least")
        << QByteArray("Left=-2147483648\nTop=-2147483648\nWidth=-2147483648\nHeight=-2147483648\n");
    QTest::newRow("place greatest, size least")
        << QByteArray("Left=2147483647\nTop=2147483647\nWidth=-2147483648\nHeight=-2147483648\n");
    QTest::newRow("place least, size greatest")
        << QByteArray("Left=-2147483648\nTop=-2147483648\nWidth=2147483647\nHeight=2147483647\n");
    QTest::newRow("place on the screen, size greatest")
        << QByteArray("Left=100\nTop=100\nWidth=2147483647\nHeight=2147483647\n");
}

// Whatever the stored integers, the clock opens on the screen, frames, ticks and
// closes; under the sanitizers any overflow on the way ends it at once.
void TestStartupE2E::boundsAtTheLimits()
{
    QFETCH(QByteArray, bounds);
    TempConfig config;
    config.writeIni("[Properties]\nSaveOnExit=1\n" + bounds);
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    const QRect screen = screenRect();
    QTRY_VERIFY_WITH_TIMEOUT(screen.intersects(geometry(w->id).frame), 10000);
    // Past the window manager's framing and the keeping to the bounds: a clock
    // large enough to show the seconds shows them change.
    const QRect client = geometry(w->id).client.intersected(screen);
    if (client.width() >= 40 && client.height() >= 20) {
        const QImage before = grabScreen().copy(client);
        QTRY_VERIFY_WITH_TIMEOUT(grabScreen().copy(client) != before, 3000);
    } else {
        QTest::qWait(1500);
    }
    QVERIFY(clock.isRunning());
    activate(w->id);
    QVERIFY(waitForActive(*w));
    key("alt+F4");
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    QVERIFY2(!clock.errors().contains("runtime error"), clock.errors().constData());
}

QTEST_MAIN(TestStartupE2E)

#include "tst_startup_e2e.moc"
