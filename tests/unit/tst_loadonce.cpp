// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>

// A load whose file is replaced by another copy's save while it runs. The test
// program defines open, so every open the settings code makes is seen here; the
// first open of the settings file replaces it, at once, with another whole file.
// A load that read the file more than once would take its first keys from one
// file and the rest from the other.
namespace {

QByteArray watched;   // the settings file's path
QByteArray swapFrom;  // the file renamed over it at its first open
bool swapped = false; // whether that has happened
int watchedFd = -1;   // the descriptor of the settings file's last open
int reads = 0;        // read calls on it

void swapAfterOpen(const char* path, int fd)
{
    if (watched.isEmpty() || watched != path)
        return;
    watchedFd = fd;
    if (swapped || swapFrom.isEmpty())
        return;
    swapped = true;
    if (std::rename(swapFrom.constData(), watched.constData()) != 0)
        qFatal("cannot put the other file in place");
}

template <typename Open> int openAndSwap(Open real, const char* path, int flags, va_list args)
{
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    const int fd = real(path, flags, mode);
    if (fd >= 0)
        swapAfterOpen(path, fd);
    return fd;
}

using OpenFn = int (*)(const char*, int, ...);

} // namespace

// Each read of the settings file waits on the disk: a slow one is waited for as
// many times as the file is read.
extern "C" ssize_t read(int fd, void* buf, size_t n)
{
    static const auto real =
        reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    if (fd >= 0 && fd == watchedFd)
        ++reads;
    return real(fd, buf, n);
}

extern "C" int open(const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    const int fd = openAndSwap(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open64"));
    va_list args;
    va_start(args, flags);
    const int fd = openAndSwap(real, path, flags, args);
    va_end(args);
    return fd;
}

namespace {

const QByteArray FileA = "[Properties]\n"
                         "MainColor=255\n"
                         "MainFont=Arial\n"
                         "MainFontSize=11\n"
                         "MainFontColor=0\n"
                         "Top=2\n"
                         "Left=3\n"
                         "Height=50\n"
                         "Width=60\n"
                         "Maximized=1\n"
                         "SaveOnExit=1\n";
const QByteArray FileB = "[Properties]\n"
                         "MainColor=65280\n"
                         "MainFont=Liberation Sans Narrow\n"
                         "MainFontSize=144\n"
                         "MainFontColor=16777215\n"
                         "Top=1000\n"
                         "Left=2000\n"
                         "Height=810\n"
                         "Width=3210\n"
                         "Maximized=0\n"
                         "SaveOnExit=0\n";

// The record as the file would hold it, for a readable comparison.
QByteArray asFile(const TSettings& s)
{
    return QStringLiteral("[Properties]\nMainColor=%1\nMainFont=%2\nMainFontSize=%3\n"
                          "MainFontColor=%4\nTop=%5\nLeft=%6\nHeight=%7\nWidth=%8\n"
                          "Maximized=%9\nSaveOnExit=%10\n")
        .arg(s.MainColor)
        .arg(s.MainFont)
        .arg(s.MainFontSize)
        .arg(s.MainFontColor)
        .arg(s.Top)
        .arg(s.Left)
        .arg(s.Height)
        .arg(s.Width)
        .arg(int(s.Maximized))
        .arg(int(s.SaveOnExit))
        .toUtf8();
}

} // namespace

class TestLoadOnce : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileReplacedDuringTheLoad_data();
    void fileReplacedDuringTheLoad();
    void loadReadsTheFileOnce_data();
    void loadReadsTheFileOnce();
};

void TestLoadOnce::init()
{
    Settings = TSettings{};
    swapped = false;
}

void TestLoadOnce::cleanup()
{
    watched.clear();
    swapFrom.clear();
    watchedFd = -1;
}

void TestLoadOnce::loadReadsTheFileOnce_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("a settings file") << int(FileA.size());
    QTest::newRow("empty") << 0;
    QTest::newRow("1 MiB of comments") << (1 << 20);
}

void TestLoadOnce::loadReadsTheFileOnce()
{
    QFETCH(int, size);
    TempConfig config;
    QByteArray file = FileA.left(size);
    while (file.size() < size)
        file += "; " + QByteArray(qMin(80, size - int(file.size()) - 3), 'x') + "\n";
    config.writeIni(file.left(size));
    watched = QFile::encodeName(SettingsFilePath());
    reads = 0;
    LoadSettings();
    watched.clear();
    QVERIFY2(watchedFd >= 0, "the load never opened the settings file through open()");
    QCOMPARE(reads, 1);
    if (size == FileA.size())
        QCOMPARE(asFile(Settings), FileA);
}

void TestLoadOnce::fileReplacedDuringTheLoad_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("A replaced by B") << FileA << FileB;
    QTest::newRow("B replaced by A") << FileB << FileA;
}

void TestLoadOnce::fileReplacedDuringTheLoad()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TempConfig config;
    config.writeIni(before);
    swapFrom = QFile::encodeName(config.folder() + QStringLiteral("/other.ini"));
    {
        QFile other(QFile::decodeName(swapFrom));
        QVERIFY(other.open(QIODevice::WriteOnly));
        QCOMPARE(other.write(after), after.size());
    }
    watched = SettingsFilePath();

    LoadSettings();
    watched.clear();
    QVERIFY2(swapped, "the load never opened the settings file through open()");
    QCOMPARE(config.readIni(), after);
    // Every key from the file the load opened.
    QCOMPARE(asFile(Settings), before);

    // The next load sees the other file whole.
    LoadSettings();
    QCOMPARE(asFile(Settings), after);
}

QTEST_APPLESS_MAIN(TestLoadOnce)
#include "tst_loadonce.moc"
