// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/Error.h"
#include "platform/widgets/Application.h"
#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/FileFaults.h"
#include "tests/support/FileLog.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(FileFaults::Fault)

#include <cerrno>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

// Saves that the file system refuses: the error is raised, the old file stays
// whole and unchanged and no temporary file is left. Each fault is made by the
// kernel where this process may (in a mount namespace of its own, invisible to the
// rest of the machine), else injected at the system calls.
class TestSaveFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void refused_data();
    void refused();
    void writeFails_data();
    void writeFails();
    void shortReadsReadTheWholeFile();
    void writesCutShortOrInterrupted_data();
    void writesCutShortOrInterrupted();
    void lockWaitSaysWhoHoldsIt_data();
    void lockWaitSaysWhoHoldsIt();
    void slowDiskKeepsTheEventLoopTurning();
    void boundedSaveGivesUpOnASlowDisk();

private:
    FakeClockWindow window_;
    FileFaults::Injector injector_;
};

void TestSaveFaults::init()
{
    SetClockWindow(&window_);
    window_.top = 10;
    window_.left = 20;
    window_.height = 81;
    window_.width = 321;
    Settings = TSettings();
}

void TestSaveFaults::refused_data()
{
    using FileFaults::Fault;
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason"); // as the save logs it
    QTest::newRow("full disk") << Fault::FullDisk << "No space left on device";
    QTest::newRow("immutable file") << Fault::ImmutableFile << "Operation not permitted";
    QTest::newRow("immutable folder") << Fault::ImmutableFolder << "Operation not permitted";
    QTest::newRow("read-only file system") << Fault::ReadOnly << "Read-only file system";
}

void TestSaveFaults::refused()
{
    QFETCH(FileFaults::Fault, fault);
    QFETCH(QString, reason);
    TempConfig config;
    // A small file system of the test's own, so that it can be filled and flagged.
    std::optional<FileFaults::Mount> tmpfs;
    if (FileFaults::canMount()) {
        tmpfs.emplace(config.folder(), "tmpfs", "size=256k");
        QVERIFY(tmpfs->ok());
    }
    config.writeIni("; the user's note\n[Properties]\nMainColor=65280\n");
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    const QByteArray old = config.readIni();
    QVERIFY(old.startsWith("; the user's note\n[Properties]\nMainColor=16711680\n"));

    FileFaults::Refusal refusal(fault, config.folder(), tmpfs.has_value(), injector_);
    if (refusal.means().isEmpty())
        QSKIP("no means to make this fault here");
    qInfo("made by %s", qPrintable(refusal.means()));
    QVERIFY(refusal.ok());
    const QStringList before = FileFaults::entries(config.folder());

    Settings.MainColor = clRed;
    Settings.MainFont = QStringLiteral("Liberation Sans");
    QString error;
    {
        FileLog log;
        try {
            SaveSettings();
        } catch (const EError& e) {
            error = e.Message();
        }
        QVERIFY2(log.has({"failed for", config.folder(), reason}), log.text());
    }
    QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
    QCOMPARE(config.readIni(), old);
    // The lock file beside the settings file is kept on purpose; it is no temporary file.
    QCOMPARE(FileFaults::entries(config.folder()), before);
    QVERIFY(before.contains("Tolvo.ini.lock"));

    // Once the fault is gone, the next save works.
    QVERIFY(refusal.lift());
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QVERIFY(config.readIni().contains("MainColor=255\nMainFont=Liberation Sans\n"));
}

void TestSaveFaults::writeFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // as the save logs it
    QTest::newRow("a write that takes nothing") << "write-zero"
                                                << "Input/output error";
    QTest::newRow("a file-size limit below the file") << "ulimit -f"
                                                      << "File too large";
}

// Faults that used to hang the clock (a write answered with 0, tried again for
// ever) or kill it (SIGXFSZ past the file-size limit): the error, the old file whole.
void TestSaveFaults::writeFails()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    TempConfig config;
    const QByteArray old = "; " + QByteArray(8000, 'n') + "\n[Properties]\nMainColor=65280\n";
    config.writeIni(old);
    const QStringList before = FileFaults::entries(config.folder());
    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (how == "write-zero") {
        if (!FileFaults::Injector::inThisProcess())
            QSKIP("the fault library is not loaded");
        QVERIFY(injector_.refuse("write-zero", config.folder()));
    } else {
        rlimit lower = limit;
        lower.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lower), 0);
    }
    Settings.MainColor = clRed;
    QString error;
    {
        FileLog log;
        try {
            SaveSettings();
        } catch (const EError& e) {
            error = e.Message();
        }
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        QVERIFY(injector_.clear());
        QVERIFY2(log.has({"write failed for", config.folder(), reason}), log.text());
    }
    QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
    QCOMPARE(config.readIni(), old);
    QStringList after = FileFaults::entries(config.folder());
    after.removeAll("Tolvo.ini.lock");
    QCOMPARE(after, before);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QVERIFY(config.readIni().contains("MainColor=255\n"));
}

// A file system that gives a few bytes a read (a network or FUSE one) still gives
// the whole file: a load sees the last key, and a save keeps every line.
void TestSaveFaults::shortReadsReadTheWholeFile()
{
    if (!FileFaults::Injector::inThisProcess())
        QSKIP("the fault library is not loaded");
    TempConfig config;
    const QByteArray old = "; mine\n[Other]\nKeep=me\n[Properties]\nMainColor=65280\n";
    config.writeIni(old);
    QVERIFY(injector_.refuse("short-read", config.folder()));
    LoadSettings();
    QCOMPARE(Settings.MainColor, clLime);
    Settings.MainColor = clRed;
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QVERIFY(injector_.clear());
    const QByteArray saved = config.readIni();
    QVERIFY2(saved.startsWith("; mine\n[Other]\nKeep=me\n[Properties]\nMainColor=255\n"),
             saved.constData());
}

void TestSaveFaults::writesCutShortOrInterrupted_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("firstWrite"); // what the rule makes of a 100-byte write
    QTest::addColumn<int>("error");
    QTest::newRow("writes that take 5 bytes a call") << "short-write" << 5 << 0;
    QTest::newRow("a write interrupted by a signal") << "eintr-write" << -1 << EINTR;
}

// A write that takes less than it was given (a network or FUSE file system) or is
// interrupted by a signal (a debugger, a profiler, SIGCHLD) is carried on: the save
// is byte for byte the save made with whole writes.
void TestSaveFaults::writesCutShortOrInterrupted()
{
    QFETCH(QString, rule);
    if (!FileFaults::Injector::inThisProcess())
        QSKIP("the fault library is not loaded");
    const QByteArray old = "; " + QByteArray(3000, 'n') + "\n[Properties]\nMainColor=65280\n";
    QByteArray whole;
    {
        TempConfig config;
        config.writeIni(old);
        Settings.MainColor = clRed;
        QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
        whole = config.readIni();
    }
    TempConfig config;
    config.writeIni(old);
    QVERIFY(injector_.refuse(rule, config.folder()));
    {
        // The rule bites: a file of the test's own there meets it.
        QFile probe(config.folder() + "/probe");
        QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        errno = 0;
        const ssize_t n = ::write(probe.handle(), QByteArray(100, 'x').constData(), 100);
        const int error = errno;
        probe.close();
        QVERIFY(QFile::remove(probe.fileName()));
        QTEST(int(n), "firstWrite");
        if (n < 0)
            QTEST(error, "error");
    }
    Settings.MainColor = clRed;
    QString error;
    {
        FileLog log;
        try {
            SaveSettings();
        } catch (const EError& e) {
            error = e.Message() + u'\n' + QString::fromUtf8(log.text());
        }
    }
    QVERIFY(injector_.clear());
    QCOMPARE(error, QString());
    QCOMPARE(config.readIni(), whole);
    QCOMPARE(FileFaults::entries(config.folder()), (QStringList{"Tolvo.ini", "Tolvo.ini.lock"}));
}

void TestSaveFaults::lockWaitSaysWhoHoldsIt_data()
{
    QTest::addColumn<bool>("otherProcess"); // another process holds the lock
    QTest::addColumn<bool>("earlierSave");  // this clock's earlier save is still under way
    QTest::addColumn<QString>("message");   // %1 the lock file; \\d+ the time waited
    QTest::newRow("another process")
        << true << false << "flock failed for %1: still held by another process after \\d+ ms";
    QTest::newRow("this clock's own earlier save, stuck on its disk")
        << false << true
        << "flock failed for %1: still held by this clock's own earlier save after \\d+ ms";
    QTest::newRow("another process, for which this clock's earlier save waits")
        << true << true
        << "flock failed for %1: still held by another process after \\d+ ms, for which this "
           "clock's own earlier save still waits";
}

// The line a save refused for the lock logs says who keeps it: another process,
// or this clock's own earlier save that was given up but is still under way.
void TestSaveFaults::lockWaitSaysWhoHoldsIt()
{
    QFETCH(bool, otherProcess);
    QFETCH(bool, earlierSave);
    QFETCH(QString, message);
    if (earlierSave && !otherProcess && !FileFaults::Injector::inThisProcess())
        QSKIP("the fault library is not loaded");
    TempConfig config;
    const QByteArray old = "[Properties]\nMainColor=65280\n";
    config.writeIni(old);
    const QString lock = config.iniPath() + ".lock";
    QProcess holder;
    if (otherProcess) {
        holder.start(QStringLiteral("flock"), {lock, QStringLiteral("sh"), QStringLiteral("-c"),
                                               QStringLiteral("echo held; exec timeout 20 cat")});
        QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
        QVERIFY(QTest::qWaitFor([&] { return holder.canReadLine(); }, 10000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
    }
    Settings.MainColor = clRed;
    if (earlierSave) {
        // An earlier save given up at its bound, its disk work still under way.
        if (!otherProcess)
            QVERIFY(injector_.refuse("stall-fsync", config.folder()));
        const QString escaped = QRegularExpression::escape(otherProcess ? lock : config.iniPath());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(otherProcess
                                                    ? "^flock failed for " + escaped +
                                                          ": still held by another process after "
                                                          "\\d+ ms$"
                                                    : "^replace failed for " + escaped +
                                                          ": not done within \\d+ ms$"));
        QVERIFY_THROWS_EXCEPTION(EError, SaveSettings(std::chrono::milliseconds(1000)));
    }
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression('^' + message.arg(QRegularExpression::escape(lock)) + '$'));
    QString error;
    try {
        SaveSettings();
    } catch (const EError& e) {
        error = e.Message();
    }
    QVERIFY(injector_.clear());
    holder.closeWriteChannel();
    QVERIFY(!otherProcess || holder.waitForFinished(10000));
    QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
    QCOMPARE(config.readIni(), old);
    // Once the holder has let go, the next save goes through.
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QVERIFY(config.readIni().contains("MainColor=255\n"));
}

// While the disk keeps a save waiting, the thread that saves goes on with its
// events: the clock's timers fire and it draws; the save still returns only once
// the file is written.
void TestSaveFaults::slowDiskKeepsTheEventLoopTurning()
{
    if (!FileFaults::Injector::inThisProcess())
        QSKIP("the fault library is not loaded");
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=65280\n");
    QVERIFY(injector_.refuse("stall-fsync", config.folder()));
    int ticks = 0;
    QByteArray seenMeanwhile;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Five ticks into the stall, the disk lets go.
        if (++ticks == 5) {
            seenMeanwhile = config.readIni();
            QVERIFY(injector_.clear());
        }
    });
    tick.start();
    Settings.MainColor = clRed;
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    tick.stop();
    qInfo("the save returned after %lld ms and %d ticks", clock.elapsed(), ticks);
    QVERIFY2(ticks >= 5, "no tick while the disk kept the save waiting");
    QCOMPARE(seenMeanwhile, QByteArray("[Properties]\nMainColor=65280\n"));
    QVERIFY(config.readIni().contains("MainColor=255\n"));
}

// A save given a bound (as at the end of a session) ends within it though the disk
// has not answered, with the error; the file stays the old one, and the replace it
// gave up leaves no temporary file once the disk lets go.
void TestSaveFaults::boundedSaveGivesUpOnASlowDisk()
{
    if (!FileFaults::Injector::inThisProcess())
        QSKIP("the fault library is not loaded");
    TempConfig config;
    const QByteArray old = "[Properties]\nMainColor=65280\n";
    config.writeIni(old);
    QVERIFY(injector_.refuse("stall-fsync", config.folder()));
    Settings.MainColor = clRed;
    QString error;
    QElapsedTimer clock;
    clock.start();
    {
        FileLog log;
        try {
            SaveSettings(std::chrono::milliseconds(300));
        } catch (const EError& e) {
            error = e.Message();
        }
        QVERIFY2(log.has({"replace failed for", config.iniPath(), "not done within"}), log.text());
    }
    const qint64 waited = clock.elapsed();
    QVERIFY(injector_.clear());
    QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(waited < 1300, qPrintable(QString::number(waited)));
    QTRY_COMPARE_WITH_TIMEOUT(FileFaults::entries(config.folder()),
                              (QStringList{"Tolvo.ini", "Tolvo.ini.lock"}), 10000);
    QCOMPARE(config.readIni(), old);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings(std::chrono::milliseconds(5000)));
    QVERIFY(config.readIni().contains("MainColor=255\n"));
}

int main(int argc, char** argv)
{
    FileFaults::Injector::preloadIntoThisProcess(argv);
    FileFaults::enterPrivateMountNamespace();
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    TestSaveFaults tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_savefaults.moc"
