// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Runs eight file operations under four kinds of fault and checks the errno that each one gives. A
// row carries a fault, the name of an operation and the expected error; operations() turns the
// name into a function. The test runs that function under a refusal made by the kernel, where that
// can be done, and then again in a fresh folder under the injector, expecting the same error from
// both. main has to load the library before any test starts, and initTestCase ends the run if it
// is not there. Registering Fault as a metatype lets it be a column of the table.
Q_DECLARE_METATYPE(FileFaults::Fault)

// The preloaded library refuses the calls that the kernel refuses, with the same
// error, in the faulty folder only. Where this process may make the fault with the
// kernel too, each case is checked against the kernel first.
class TestFaultShim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesAsTheKernelDoes_data();
    void refusesAsTheKernelDoes();
};

namespace {

using FileFaults::Fault;

// The error of the first call of the operation that fails, or 0.
using Operation = std::function<int(const QByteArray& folder, const QByteArray& elsewhere)>;

// Takes the outcome of a system call made in the argument itself, so errno is read before anything
// else can change it, even the freeing of the temporary path strings.
int errorOf(bool ok)
{
    return ok ? 0 : errno;
}

// Two pages, so that no slack at the end of a file's last page takes it all.
int writeTo(int fd)
{
    const QByteArray data(8192, 'x');
    // write may take only part of the data. On a disk that is filling up the error may come only
    // from the next call, so the loop goes on until all is written or a call fails.
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0)
            return errno;
        done += n;
    }
    return 0;
}

int writeFile(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags, 0644);
    if (fd < 0)
        return errno;
    // The error is kept as a value before close, which may set errno itself.
    const int e = writeTo(fd);
    ::close(fd);
    return e;
}

const QHash<QString, Operation>& operations()
{
    static const QHash<QString, Operation> ops = {
        {"write Tolvo.ini",
         [](const QByteArray& f, const QByteArray&) {
             // Without O_CREAT the file has to be there already, which fill sees to.
             return writeFile(f + "/Tolvo.ini", O_WRONLY | O_APPEND);
         }},
        {"create a file",
         [](const QByteArray& f, const QByteArray&) {
             // O_EXCL makes this fail if new.txt exists, so fill must not create a file of that
             // name.
             return writeFile(f + "/new.txt", O_WRONLY | O_CREAT | O_EXCL);
         }},
        {"read Tolvo.ini",
         [](const QByteArray& f, const QByteArray&) {
             const int fd = ::open((f + "/Tolvo.ini").constData(), O_RDONLY);
             if (fd < 0)
                 return errno;
             char c;
             const int e = errorOf(::read(fd, &c, 1) == 1);
             ::close(fd);
             return e;
         }},
        {"rename over Tolvo.ini",
         [](const QByteArray& f, const QByteArray&) {
             // Both names are in the folder and both files come from fill; the rename replaces the
             // settings file.
             return errorOf(
                 ::rename((f + "/other.txt").constData(), (f + "/Tolvo.ini").constData()) == 0);
         }},
        {"remove a file",
         [](const QByteArray& f, const QByteArray&) {
             return errorOf(::unlink((f + "/other.txt").constData()) == 0);
         }},
        {"make a folder",
         [](const QByteArray& f, const QByteArray&) {
             return errorOf(::mkdir((f + "/sub").constData(), 0755) == 0);
         }},
        {"temporary file",
         [](const QByteArray& f, const QByteArray&) {
             // mkstemps writes the chosen name over the six X characters, so it needs a buffer of
             // its own. The 4 is the length of ".tmp", which follows them.
             QByteArray name = f + "/Tolvo.ini.XXXXXX.tmp";
             const int fd = ::mkstemps(name.data(), 4);
             if (fd < 0)
                 return errno;
             const int e = writeTo(fd);
             ::close(fd);
             return e;
         }},
        {"write elsewhere",
         [](const QByteArray&, const QByteArray& elsewhere) {
             // O_TRUNC and not O_EXCL: one row may run this twice with the same second folder, and
             // the second run finds the file already there. The expected error is 0 under every
             // fault, as the refusal must stay inside the faulty folder.
             return writeFile(elsewhere + "/new.txt", O_WRONLY | O_CREAT | O_TRUNC);
         }},
    };
    return ops;
}

// A folder as a save finds it: the settings file and one other.
void fill(const TempConfig& config)
{
    config.writeIni("[Properties]\nMainColor=255\n");
    QFile other(config.folder() + "/other.txt");
    QVERIFY(other.open(QIODevice::WriteOnly));
    QCOMPARE(other.write("other\n"), 6);
}

} // namespace

void TestFaultShim::initTestCase()
{
    // When this fails QtTest runs none of the other tests, so no row can pass or fail without the
    // library.
    QVERIFY2(FileFaults::Injector::inThisProcess(), qPrintable(FileFaults::Injector::library()));
}

void TestFaultShim::refusesAsTheKernelDoes_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");

    // An immutable folder keeps its list of entries but lets an existing file be written, so
    // appending gives 0 while creating, renaming and removing give EPERM. An immutable file
    // refuses only writing to it and renaming over it. A full disk stops just the operations that
    // write data.
    const struct
    {
        const char* name;
        Fault fault;
        QList<int> errors; // in the order of the operations below
    } faults[] = {
        {"full disk", Fault::FullDisk, {ENOSPC, ENOSPC, 0, 0, 0, 0, ENOSPC, 0}},
        {"read-only", Fault::ReadOnly, {EROFS, EROFS, 0, EROFS, EROFS, EROFS, EROFS, 0}},
        {"immutable folder", Fault::ImmutableFolder, {0, EPERM, 0, EPERM, EPERM, EPERM, EPERM, 0}},
        {"immutable file", Fault::ImmutableFile, {EPERM, 0, 0, EPERM, 0, 0, 0, 0}},
    };
    // The order of the errors above.
    const char* order[] = {"write Tolvo.ini",       "create a file",  "read Tolvo.ini",
                           "rename over Tolvo.ini", "remove a file",  "make a folder",
                           "temporary file",        "write elsewhere"};
    // Makes 32 rows, named like "full disk: create a file". A new operation needs an entry in
    // operations(), in the order list and in all four error lists, and a higher limit here.
    for (const auto& f : faults)
        for (int i = 0; i < 8; ++i)
            QTest::addRow("%s: %s", f.name, order[i])
                << f.fault << QString(order[i]) << f.errors[i];
}

void TestFaultShim::refusesAsTheKernelDoes()
{
    QFETCH(Fault, fault);
    QFETCH(QString, operation);
    QFETCH(int, error);
    const Operation op = operations().value(operation);
    // A name missing from operations() gives an empty function, and calling that would throw.
    QVERIFY(op);
    const QTemporaryDir elsewhere;

    {
        // Locals are destroyed in reverse order, so the mount object goes before the folder it
        // covers.
        TempConfig config;
        std::optional<FileFaults::Mount> tmpfs;
        if (FileFaults::canMount()) {
            // Mounted before fill, because a mount hides whatever the folder held until then.
            tmpfs.emplace(config.folder(), "tmpfs", "size=256k");
            QVERIFY(tmpfs->ok());
        }
        fill(config);
        // Where the kernel cannot make the fault, the row is not skipped: the part after this
        // block still checks the library.
        if (FileFaults::Refusal::needsInjector(fault, config.folder(), tmpfs.has_value())) {
            qInfo("the kernel cannot make this fault here: the library alone");
        } else {
            FileFaults::Injector unused;
            FileFaults::Refusal kernel(fault, config.folder(), tmpfs.has_value(), unused);
            QVERIFY(kernel.ok());
            const int seen =
                op(QFile::encodeName(config.folder()), QFile::encodeName(elsewhere.path()));
            // Lifted before the result is compared, since a failing check returns from the test at
            // once.
            QVERIFY(kernel.lift());
            QVERIFY2(
                seen == error,
                qPrintable(
                    QStringLiteral("the kernel, by %1: %2").arg(kernel.means(), strerror(seen))));
        }
    }

    // A new folder, because operations such as removing or renaming have changed the first one.
    TempConfig config;
    fill(config);
    const QString rule = fault == Fault::FullDisk          ? "full"
                         : fault == Fault::ReadOnly        ? "read-only"
                         : fault == Fault::ImmutableFolder ? "immutable-folder"
                                                           : "immutable-file";
    // The rule for an immutable file is given the path of the settings file; the others are given
    // the folder.
    FileFaults::Injector injector;
    QVERIFY(
        injector.refuse(rule, fault == Fault::ImmutableFile ? config.iniPath() : config.folder()));
    const int seen = op(QFile::encodeName(config.folder()), QFile::encodeName(elsewhere.path()));
    // The rule is cleared before the comparison, so a failure does not return with it still in
    // force.
    QVERIFY(injector.clear());
    QVERIFY2(seen == error, strerror(seen));
    // Lifted, it refuses nothing.
    QCOMPARE(writeFile(QFile::encodeName(config.iniPath()), O_WRONLY | O_APPEND), 0);
}

int main(int argc, char** argv)
{
    // These two calls must come first, which is why main is written out here instead of coming
    // from a QtTest macro.
    FileFaults::Injector::preloadIntoThisProcess(argv);
    FileFaults::enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    TestFaultShim tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_faultshim.moc"
