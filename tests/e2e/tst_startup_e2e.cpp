// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Alt+F4 to the active clock (saving on exit), then its window's leaving and the
// program's exit, each within its own bound: a failure tells a lost key from a
// slow save or a slow exit. Empty when both came, else what was seen.
QString closeByAltF4(Clock& clock, const Window& w, const TempConfig& config)
{
    key("alt+F4");
    bool listed = true;
    const bool left = QTest::qWaitFor(
        [&] {
            const QList<Window> all = windows();
            listed = std::any_of(all.begin(), all.end(),
                                 [&](const Window& each) { return each.id == w.id; });
            return !listed || !clock.isRunning();
        },
        10000);
    // The close's save makes the lock file, which the start does not.
    if (!left && QFileInfo::exists(config.iniPath() + ".lock"))
        return QStringLiteral("the close's save began but the window %1 was still listed 10 s "
                              "after alt+F4")
            .arg(w.id);
    if (!left)
        return QStringLiteral("alt+F4 was not taken: the window %1 was still listed 10 s "
                              "later and no save began, active window %2, focus %3")
            .arg(w.id)
            .arg(activeWindow(), 0, 16)
            .arg(focusWindow(), 0, 16);
    if (!clock.waitForExit(10000))
        return QStringLiteral("the window left, but the clock had not exited 10 s later");
    return {};
}

} // namespace

void TestStartupE2E::argumentsAreIgnored_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-reverse alone") << QStringList{"-reverse"};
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
    const QString closed = closeByAltF4(clock, *w, config);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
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
    QTest::addColumn<bool>("x11");         // DISPLAY names a display no server holds
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY, or none
    QTest::addColumn<bool>("deadSocket");  // the runtime folder holds a wayland-0 nobody
                                           // listens on
    QTest::addColumn<QString>("said");     // the one line, with %1 for DISPLAY; none: it runs
    const QString none = "tolvo: no X11 or Wayland display to open (neither DISPLAY nor "
                         "WAYLAND_DISPLAY is set)";
    QTest::newRow("no platform asked for") << QString() << false << QString() << false << none;
    QTest::newRow("X11 asked for") << "xcb" << false << QString() << false << none;
    QTest::newRow("Wayland asked for") << "wayland" << false << QString() << false << none;
    QTest::newRow("offscreen asked for") << "offscreen" << false << QString() << false << QString();
    QTest::newRow("DISPLAY with no server")
        << QString() << true << QString() << false << "tolvo: cannot open the display %1";
    QTest::newRow("DISPLAY with no server, X11 asked for")
        << "xcb" << true << QString() << false << "tolvo: cannot open the display %1";
    QTest::newRow("WAYLAND_DISPLAY, socket gone")
        << QString() << false << "wayland-0" << false << "tolvo: cannot open the display wayland-0";
    QTest::newRow("WAYLAND_DISPLAY, nobody listening")
        << QString() << false << "wayland-0" << true << "tolvo: cannot open the display wayland-0";
    QTest::newRow("wayland-0 left behind, nothing set")
        << QString() << false << QString() << true << "tolvo: cannot open the display wayland-0";
    QTest::newRow("both gone") << QString() << true << "wayland-0" << true
                               << "tolvo: cannot open the display %1 or wayland-0";
}

namespace {

// A display number that no X server holds: neither its socket nor its lock.
QString deadDisplay()
{
    for (int n = 149;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

// A Unix socket left behind by a compositor that has gone: the file is there and
// a connection to it is refused.
bool leaveDeadSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

// A display that is not there, or none at all: one line and exit 1, never Qt's
// abort; a platform that needs no display still runs.
void TestStartupE2E::noDisplayEndsInOneLine()
{
    QFETCH(QString, platform);
    QFETCH(bool, x11);
    QFETCH(QString, wayland);
    QFETCH(bool, deadSocket);
    QFETCH(QString, said);
    TempConfig config;
    QTemporaryDir runtime; // holds no wayland-0 unless the row leaves one
    QVERIFY(runtime.isValid());
    if (deadSocket)
        QVERIFY(leaveDeadSocket(runtime.filePath("wayland-0")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        env.remove(name);
    const QString display = deadDisplay();
    if (x11)
        env.insert("DISPLAY", display);
    if (!wayland.isEmpty())
        env.insert("WAYLAND_DISPLAY", wayland);
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CONFIG_HOME", config.folder());
    QProcess clock;
    clock.setProcessEnvironment(env);
    clock.start(qEnvironmentVariable("TOLVO_BINARY"), {});
    QVERIFY(clock.waitForStarted(5000));
    if (said.isEmpty()) {
        QVERIFY(!clock.waitForFinished(1500));
        ::kill(pid_t(clock.processId()), SIGTERM);
        QVERIFY(clock.waitForFinished(5000));
        QCOMPARE(clock.exitStatus(), QProcess::NormalExit);
        QCOMPARE(clock.exitCode(), 0);
        return;
    }
    QVERIFY(clock.waitForFinished(10000));
    const QByteArray errors = clock.readAllStandardError();
    QVERIFY2(clock.exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(clock.exitCode(), 1);
    QCOMPARE(lines(errors), QStringList{said.contains(u'%') ? said.arg(display) : said});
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
    const QString closed = closeByAltF4(clock, *w, config);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
    QCOMPARE(clock.exitCode(), 0);
    QVERIFY2(!clock.errors().contains("runtime error"), clock.errors().constData());
}

QTEST_MAIN(TestStartupE2E)

#include "tst_startup_e2e.moc"
