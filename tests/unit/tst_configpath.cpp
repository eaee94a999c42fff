// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/RawFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the settings live when XDG_CONFIG_HOME does not say: ~/.config/Tolvo.ini,
// found through HOME or, without it, the password database; and a folder named in
// bytes that are not UTF-8 is the one used.
class TestConfigPath : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void homeConfigFolder_data();
    void homeConfigFolder();
    void homeFromThePasswordDatabase();
    void folderNameInBytesThatAreNotUtf8();

private:
    QByteArray home_, xdg_;
    bool hadXdg_ = false;
};

namespace {

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

void TestConfigPath::init()
{
    home_ = qEnvironmentVariableIsSet("HOME") ? qgetenv("HOME") : QByteArray();
    hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    xdg_ = qgetenv("XDG_CONFIG_HOME");
}

void TestConfigPath::cleanup()
{
    if (home_.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home_);
    if (hadXdg_)
        qputenv("XDG_CONFIG_HOME", xdg_);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

void TestConfigPath::homeConfigFolder_data()
{
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QByteArray>("xdg"); // ignored: empty or relative
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("unset, no ~/.config yet") << false << QByteArray() << false;
    QTest::newRow("unset, ~/.config there") << false << QByteArray() << true;
    QTest::newRow("set but empty") << true << QByteArray() << false;
    QTest::newRow("relative") << true << QByteArray("relcfg") << false;
    QTest::newRow("relative, with a slash") << true << QByteArray("relcfg/sub/") << true;
    QTest::newRow("quoted") << true << QByteArray("\"~/.config\"") << false;
    QTest::newRow("a tilde") << true << QByteArray("~/.config") << false;
}

void TestConfigPath::homeConfigFolder()
{
    QFETCH(bool, xdgSet);
    QFETCH(QByteArray, xdg);
    QFETCH(bool, folderThere);
    QTemporaryDir home, started;
    QVERIFY(home.isValid() && started.isValid());
    // A relative value would be taken from the folder the clock started in.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(started.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    qputenv("HOME", QFile::encodeName(home.path()));
    if (xdgSet)
        qputenv("XDG_CONFIG_HOME", xdg);
    else
        qunsetenv("XDG_CONFIG_HOME");
    const QString folder = home.path() + "/.config";
    const QString ini = home.path() + "/.config/Tolvo.ini";
    if (folderThere) {
        QVERIFY(QDir().mkdir(folder));
        QFile other(folder + "/other.conf");
        QVERIFY(other.open(QIODevice::WriteOnly));
    }

    FakeClockWindow window;
    Settings = TSettings{};
    Settings.MainColor = 255;
    QCOMPARE(SettingsFilePath(), QFile::encodeName(ini));
    SaveSettings();
    QCOMPARE(entries(started.path()), QStringList());
    QFile saved(ini);
    QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(ini));
    QVERIFY(saved.readAll().contains("\nMainColor=255\n"));
    QCOMPARE(entries(home.path()), QStringList{".config"});
    const QStringList kept = folderThere ? QStringList{"Tolvo.ini", "Tolvo.ini.lock", "other.conf"}
                                         : QStringList{"Tolvo.ini", "Tolvo.ini.lock"};
    QCOMPARE(entries(folder), kept);

    QFile written(ini);
    QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write("[Properties]\nMainColor=65280\nMainFontSize=33\n");
    written.close();
    Settings = TSettings{};
    LoadSettings();
    QCOMPARE(Settings.MainColor, 65280);
    QCOMPARE(Settings.MainFontSize, 33);
}

// With HOME unset (a service, a stripped environment) the home is the password
// database's, not the root folder.
void TestConfigPath::homeFromThePasswordDatabase()
{
    const passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/' || qstrcmp(entry->pw_dir, "/") == 0)
        QSKIP("this user has no home of its own in the password database");
    const QByteArray expected = QByteArray(entry->pw_dir) + "/.config/Tolvo.ini";
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    QCOMPARE(SettingsFilePath(), expected);
    qputenv("HOME", "");
    QCOMPARE(SettingsFilePath(), expected);
    // An absolute XDG_CONFIG_HOME still wins.
    qputenv("XDG_CONFIG_HOME", "/somewhere/cfg/");
    QCOMPARE(SettingsFilePath(), QByteArray("/somewhere/cfg/Tolvo.ini"));
}

// A configuration folder named in bytes that are not UTF-8 (an older machine's
// Latin-1) is the folder the file is saved in and loaded from.
void TestConfigPath::folderNameInBytesThatAreNotUtf8()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QByteArray folder = QFile::encodeName(base.path()) + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    // QTemporaryDir cannot name what is inside it.
    const auto cleanUp = qScopeGuard([&] {
        for (const char* name : {"/Tolvo.ini", "/Tolvo.ini.lock"})
            ::unlink((folder + name).constData());
        ::rmdir(folder.constData());
    });
    {
        QFile f(QFile::decodeName(folder) + "/x");
        QVERIFY(!f.open(QIODevice::WriteOnly)); // the name as text is another folder
    }
    qputenv("XDG_CONFIG_HOME", folder + '/');
    const QByteArray ini = folder + "/Tolvo.ini";
    QCOMPARE(SettingsFilePath(), ini);

    FakeClockWindow window;
    Settings = TSettings{};
    Settings.MainFontSize = 31;
    SaveSettings();
    struct stat st;
    QCOMPARE(::stat(ini.constData(), &st), 0);
    // No second folder was made.
    QCOMPARE(RawFiles::entryNames(QFile::encodeName(base.path())), QByteArrayList{"caf\xE9"});

    Settings = TSettings{};
    LoadSettings();
    QCOMPARE(Settings.MainFontSize, 31);
}

TOLVO_TEST_MAIN(TestConfigPath)
#include "tst_configpath.moc"
