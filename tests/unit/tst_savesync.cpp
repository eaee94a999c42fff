// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <unistd.h>

// What a save asks of the disk, and in what order. The test program itself
// defines fsync and rename, so every call the settings code makes is seen here
// before it goes on to the C library. Whether the data would truly survive a
// power cut cannot be seen from a test; that the new file is synced before its
// rename and its folder after it can.
namespace {

struct Call
{
    QString what; // "fsync" or "rename"
    QString path; // the synced file or folder; the rename's new name
    QString from; // the rename's old name
};

QList<Call>* recording = nullptr;

QString pathOf(int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
}

} // namespace

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (recording)
        recording->append({QStringLiteral("fsync"), pathOf(fd), {}});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real =
        reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (recording && result == 0)
        recording->append({QStringLiteral("rename"),
                           QFileInfo(QFile::decodeName(to)).absoluteFilePath(),
                           QFileInfo(QFile::decodeName(from)).absoluteFilePath()});
    return result;
}

class TestSaveSync : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void renameThenFolderSynced_data();
    void renameThenFolderSynced();

private:
    FakeClockWindow window_;
    QList<Call> calls_;
};

void TestSaveSync::init()
{
    SetClockWindow(&window_);
    Settings = TSettings{};
    calls_.clear();
}

void TestSaveSync::cleanup()
{
    recording = nullptr;
    SetClockWindow(nullptr);
}

void TestSaveSync::renameThenFolderSynced_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("one key written") << "key";
    QTest::newRow("a whole save") << "save";
    QTest::newRow("a save into a folder it makes") << "new folder";
    QTest::newRow("a save through a symbolic link to another folder") << "link";
}

void TestSaveSync::renameThenFolderSynced()
{
    QFETCH(QString, how);
    TempConfig config;
    QTemporaryDir elsewhere;
    QString target = QFileInfo(config.iniPath()).absoluteFilePath();
    if (how == QLatin1String("link")) {
        target = QFileInfo(elsewhere.path() + QStringLiteral("/real.ini")).absoluteFilePath();
        QFile real(target);
        QVERIFY(real.open(QIODevice::WriteOnly));
        real.close();
        QVERIFY(QFile::link(target, config.iniPath()));
    } else if (how == QLatin1String("new folder")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.folder() + QStringLiteral("/made")));
        target = QFileInfo(config.folder() + QStringLiteral("/made/Tolvo.ini")).absoluteFilePath();
    }
    const QString folder = QFileInfo(target).absolutePath();

    recording = &calls_;
    if (how == QLatin1String("key")) {
        TIniFile ini(SettingsFilePath());
        QVERIFY(ini.WriteString(QStringLiteral("Properties"), QStringLiteral("MainFont"),
                                QStringLiteral("Arial")));
    } else {
        SaveSettings();
    }
    recording = nullptr;
    QVERIFY(QFileInfo(target).isFile());

    // One replacement: the temporary file synced, renamed over the target, then
    // the folder that holds the target synced.
    QStringList seen;
    for (const Call& c : calls_)
        seen << c.what + u' ' + (c.from.isEmpty() ? QString() : c.from + QStringLiteral(" -> ")) +
                    c.path;
    const auto renamed = std::find_if(calls_.begin(), calls_.end(), [](const Call& c) {
        return c.what == QLatin1String("rename");
    });
    QVERIFY2(renamed != calls_.end(), qPrintable(seen.join(u'\n')));
    QCOMPARE(renamed->path, target);
    QVERIFY2(std::count_if(calls_.begin(), calls_.end(),
                           [](const Call& c) { return c.what == QLatin1String("rename"); }) == 1,
             qPrintable(seen.join(u'\n')));
    const auto before = std::find_if(calls_.begin(), renamed, [&](const Call& c) {
        return c.what == QLatin1String("fsync") && c.path == renamed->from;
    });
    QVERIFY2(before != renamed, qPrintable(seen.join(u'\n')));
    const auto after = std::find_if(renamed, calls_.end(), [&](const Call& c) {
        return c.what == QLatin1String("fsync") && c.path == folder;
    });
    QVERIFY2(after != calls_.end(), qPrintable(seen.join(u'\n')));
}

QTEST_APPLESS_MAIN(TestSaveSync)
#include "tst_savesync.moc"
