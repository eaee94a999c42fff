// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SaveLoopRecords.h"
#include "platform/system/FileReplace.h"
#include "platform/values/Error.h"
#include "tests/support/FileFaults.h"
#include "tests/support/FileLog.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Saves cut short by SIGKILL, and two copies saving at the same time: the file
// is always one save's whole file, and temporary files never pile up. A process
// that holds the lock and does not let go fails the save in bounded time.
class TestSaveKill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedMidSave();
    void twoCopiesAtOnce();
    void anotherCopysSaveUnderWayKept_data();
    void anotherCopysSaveUnderWayKept();
    void stuckLockHolderBoundsTheWait();
    void refusedSavesLeaveOneWaiter();
    void outOfMemory_data();
    void outOfMemory();

private:
    QByteArray fileA_, fileB_;
};

namespace {

QStringList strayFiles(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll("Tolvo.ini");
    names.removeAll("Tolvo.ini.lock"); // kept on purpose; not a temporary file
    return names;
}

void startLoop(QProcess& p, const QString& folder, const QStringList& args,
               const FileFaults::Injector* injector = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder);
    if (injector)
        injector->addTo(env);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SAVE_LOOP), args);
}

void startLoop(QProcess& p, const TempConfig& config, const QStringList& args)
{
    startLoop(p, config.folder(), args);
}

// One SaveSettings call, from its start to its end, in monotonic nanoseconds.
struct Span
{
    qint64 start, end;
};

QList<Span> spans(const QByteArray& output)
{
    QList<Span> list;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2)
            list.append({f[0].toLongLong(), f[1].toLongLong()});
    }
    return list;
}

// Whether some save of one copy ended while a save of the other was under way
// (waiting for the lock, or past it).
bool endedDuring(const QList<Span>& one, const QList<Span>& other)
{
    for (const Span& a : one)
        for (const Span& b : other)
            if (b.start < a.end && a.end < b.end)
                return true;
    return false;
}

// A process that takes the settings file's lock and keeps it until its input ends
// (or ten seconds pass, so that a save that waits for it still ends).
bool holdLock(QProcess& holder, const TempConfig& config)
{
    holder.start(QStringLiteral("flock"),
                 {config.iniPath() + QStringLiteral(".lock"), QStringLiteral("sh"),
                  QStringLiteral("-c"), QStringLiteral("echo held; exec timeout 10 cat")});
    if (!holder.waitForStarted())
        return false;
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead())
            return false;
    return holder.readLine() == "held\n";
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

void TestSaveKill::initTestCase()
{
    TempConfig config;
    FakeClockWindow window;
    useSaveLoopRecord('A', window);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    fileA_ = config.readIni();
    useSaveLoopRecord('B', window);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    fileB_ = config.readIni();
    useSaveLoopRecord('A', window);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QCOMPARE(config.readIni(), fileA_);
    QVERIFY(fileA_ != fileB_);
}

void TestSaveKill::killedMidSave()
{
    TempConfig config;
    config.writeIni(fileA_);

    // How long a start and a few saves take here, to spread the kills over that time.
    QElapsedTimer clock;
    clock.start();
    QProcess probe;
    startLoop(probe, config, {"AB", "10"});
    QVERIFY(probe.waitForFinished());
    QCOMPARE(probe.exitCode(), 0);
    const qint64 spreadUs = qMax<qint64>(2000, clock.nsecsElapsed() / 1000);

    int sawA = 0, sawB = 0, leftTemp = 0;
    for (int i = 0; i < 200; ++i) {
        QProcess p;
        startLoop(p, config, {"AB"});
        QVERIFY(p.waitForStarted());
        // A random moment to kill at is the point of this test.
        QThread::usleep(QRandomGenerator::global()->bounded(spreadUs));
        p.kill();
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.readAllStandardError(), QByteArray());

        const QByteArray file = config.readIni();
        QVERIFY2(file == fileA_ || file == fileB_, file.constData());
        (file == fileA_ ? sawA : sawB)++;
        const QStringList stray = strayFiles(config.folder());
        QVERIFY2(stray.size() <= 1, qPrintable(stray.join(' ')));
        leftTemp += int(stray.size());
    }
    qInfo("200 kills within %lld us of the start: file A %d times, B %d times; %d kills left a "
          "temporary file, never more than one at a time",
          spreadUs, sawA, sawB, leftTemp);
    // What the kills were for: some landed after a whole save, and some while a
    // save's temporary file stood (a file left behind is one the kill stopped).
    QVERIFY2(sawB > 0, "no kill came after a whole save");
    QVERIFY2(leftTemp > 0, "no kill landed while a temporary file existed");

    QProcess last;
    startLoop(last, config, {"A", "1"});
    QVERIFY(last.waitForFinished());
    QCOMPARE(last.exitCode(), 0);
    QCOMPARE(config.readIni(), fileA_);
    QCOMPARE(strayFiles(config.folder()), QStringList());
}

void TestSaveKill::twoCopiesAtOnce()
{
    TempConfig config;
    config.writeIni(fileA_);
    QProcess a, b;
    startLoop(a, config, {"A", "300", "together"});
    startLoop(b, config, {"B", "300", "together"});
    QVERIFY(a.waitForStarted() && b.waitForStarted());
    for (QProcess* p : {&a, &b}) {
        while (!p->canReadLine())
            QVERIFY(p->waitForReadyRead());
        QCOMPARE(p->readLine(), QByteArray("ready\n"));
    }
    a.write("\n");
    b.write("\n");
    QVERIFY(a.waitForBytesWritten() && b.waitForBytesWritten());

    int reads = 0, sawA = 0, sawB = 0;
    const QDeadlineTimer deadline(30000);
    while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
        QVERIFY2(!deadline.hasExpired(), "the two copies' 300 saves each not done within 30 s");
        const QByteArray file = config.readIni();
        QVERIFY2(file == fileA_ || file == fileB_, file.constData());
        ++reads;
        (file == fileA_ ? sawA : sawB)++;
        QCoreApplication::processEvents();
    }
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);
    QCOMPARE(a.readAllStandardError() + b.readAllStandardError(), QByteArray());
    const QByteArray file = config.readIni();
    QVERIFY(file == fileA_ || file == fileB_);
    QCOMPARE(strayFiles(config.folder()), QStringList());
    qInfo("two copies, 300 saves each: %d reads, %d of A's file, %d of B's", reads, sawA, sawB);
    // What the test is for: the two were saving at the same time, each finishing a
    // save while the other's was under way.
    const QList<Span> spansA = spans(a.readAllStandardOutput());
    const QList<Span> spansB = spans(b.readAllStandardOutput());
    QCOMPARE(spansA.size(), 300);
    QCOMPARE(spansB.size(), 300);
    QVERIFY2(endedDuring(spansA, spansB), "A never finished a save while B was saving");
    QVERIFY2(endedDuring(spansB, spansA), "B never finished a save while A was saving");
}

void TestSaveKill::anotherCopysSaveUnderWayKept_data()
{
    QTest::addColumn<bool>("throughLink"); // else the lock file goes during the first save
    QTest::newRow("the lock file removed during the first copy's save") << false;
    QTest::newRow("the first copy saving through a link, the second directly") << true;
}

// Two copies whose saves hold different locks at once: the second's cleanup of
// leftovers keeps the temporary file that the first is still writing, and both
// saves succeed, the later rename's file standing.
void TestSaveKill::anotherCopysSaveUnderWayKept()
{
    QFETCH(bool, throughLink);
    if (!QFile::exists(FileFaults::Injector::library()))
        QSKIP("the fault library is not built");
    TempConfig config;
    config.writeIni(fileA_);
    QTemporaryDir other;
    QString firstFolder = config.folder();
    if (throughLink) {
        firstFolder = other.path();
        QVERIFY(QFile::link(config.iniPath(), firstFolder + "/Tolvo.ini"));
    }
    // The first copy's save stalls in the fsync of its temporary file.
    FileFaults::Injector injector;
    QVERIFY(injector.refuse("stall-fsync", config.folder()));
    QProcess first;
    startLoop(first, firstFolder, {"B", "1"}, &injector);
    QStringList temps;
    // Written, so past its lock: the listing is cheap, each round sees it afresh.
    const bool written = QTest::qWaitFor(
        [&] {
            temps = strayFiles(config.folder());
            return (temps.size() == 1 && QFileInfo(config.folder() + u'/' + temps[0]).size() > 0) ||
                   first.state() == QProcess::NotRunning;
        },
        10000);
    QVERIFY2(written && first.state() != QProcess::NotRunning,
             qPrintable(temps.join(' ') + " / " + first.readAllStandardError()));
    const QString temp = config.folder() + u'/' + temps[0];
    if (!throughLink)
        QVERIFY(QFile::remove(config.iniPath() + ".lock"));

    FakeClockWindow window;
    useSaveLoopRecord('A', window);
    try {
        SaveSettings();
    } catch (const EError& e) {
        QVERIFY(injector.clear());
        QFAIL(qPrintable("the second copy's save: " + e.Message()));
    }
    const bool kept = QFileInfo::exists(temp);
    QVERIFY(injector.clear());
    QVERIFY2(first.waitForFinished(10000), "the first copy's save did not end");
    QVERIFY2(kept, "the second copy removed the first copy's temporary file");
    QCOMPARE(first.readAllStandardError(), QByteArray());
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(config.readIni(), fileB_);
    QCOMPARE(strayFiles(config.folder()), QStringList());
}

void TestSaveKill::stuckLockHolderBoundsTheWait()
{
    TempConfig config;
    config.writeIni(fileA_);
    // A process that takes the lock and keeps it until its input ends (or ten
    // seconds pass, so that a save that waits for it still ends).
    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {config.iniPath() + QStringLiteral(".lock"), QStringLiteral("sh"),
                  QStringLiteral("-c"), QStringLiteral("echo held; exec timeout 10 cat")});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    while (!holder.canReadLine())
        QVERIFY(holder.waitForReadyRead());
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    FakeClockWindow window;
    useSaveLoopRecord('B', window);
    QString error;
    FileLog log;
    QElapsedTimer clock;
    clock.start();
    try {
        SaveSettings();
    } catch (const EError& e) {
        error = e.Message();
    }
    const qint64 waitedMs = clock.elapsed();
    QVERIFY2(log.has({"flock failed", "Tolvo.ini.lock", "still held by another process"}),
             log.text());
    qInfo("the save returned after %lld ms", waitedMs);
    QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(waitedMs < FileIO::LockWait.count() + 1000, qPrintable(QString::number(waitedMs)));
    QCOMPARE(config.readIni(), fileA_);
    QCOMPARE(strayFiles(config.folder()), QStringList());

    // Once the holder lets go, the next save goes through.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(holder.exitCode(), 0);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QCOMPARE(config.readIni(), fileB_);
}

// However many saves the lock refuses, at most one thread waits in flock for the
// holder to let go.
void TestSaveKill::refusedSavesLeaveOneWaiter()
{
    TempConfig config;
    FakeClockWindow window;
    useSaveLoopRecord('B', window);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    const int threads = threadCount();
    QProcess holder;
    QVERIFY2(holdLock(holder, config), qPrintable(holder.errorString()));
    for (int i = 0; i < 3; ++i) {
        FileLog log;
        QVERIFY_THROWS_EXCEPTION(EError, SaveSettings());
        QVERIFY2(log.has({"still held by another process"}), log.text());
    }
    const int waiting = threadCount();
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    qInfo("%d threads before the refused saves, %d after three", threads, waiting);
    QVERIFY2(waiting <= threads + 1, qPrintable(QString::number(waiting)));
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QCOMPARE(strayFiles(config.folder()), QStringList());
}

void TestSaveKill::outOfMemory_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("lastError"); // the last line on standard error
    QTest::newRow("a load gives the defaults")
        << "load" << 0 << QByteArray("MainColor=16711680\n") << QByteArray();
    QTest::newRow("a save gives the write error")
        << "save" << 1 << QByteArray() << QByteArray("Unable to write to Tolvo.ini\n");
}

// A 40 MB file, under the size limit, in a process with 24 MiB of address space to
// spare: what runs out of memory is refused, never an uncaught std::bad_alloc.
void TestSaveKill::outOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator cannot run under an address-space limit");
#endif
    QFETCH(QString, what);
    TempConfig config;
    const QByteArray line = "; " + QByteArray(77, 'c') + "\n";
    const QByteArray file = "[Properties]\nMainColor=255\n" + line.repeated(500000);
    config.writeIni(file);
    QProcess p;
    startLoop(p, config, {what, "24"});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QByteArray error = p.readAllStandardError();
    QVERIFY2(error.contains("out of memory"), error.constData());
    QFETCH(QByteArray, lastError);
    QVERIFY2(error.endsWith(lastError), error.constData());
    QTEST(p.exitCode(), "exitCode");
    QTEST(p.readAllStandardOutput(), "output");
    QVERIFY(config.readIni() == file);
    QCOMPARE(strayFiles(config.folder()), QStringList());
}

TOLVO_TEST_MAIN(TestSaveKill)
#include "tst_savekill.moc"
