// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Where the settings live when XDG_CONFIG_HOME does not say: ~/.config/Tolvo.ini,
// found through HOME.
class TestConfigPath : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void homeConfigFolder_data();
    void homeConfigFolder();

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
    home_ = qgetenv("HOME");
    hadXdg_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    xdg_ = qgetenv("XDG_CONFIG_HOME");
}

void TestConfigPath::cleanup()
{
    qputenv("HOME", home_);
    if (hadXdg_)
        qputenv("XDG_CONFIG_HOME", xdg_);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

void TestConfigPath::homeConfigFolder_data()
{
    QTest::addColumn<bool>("xdgSet"); // set, but empty
    QTest::addColumn<bool>("folderThere");
    QTest::newRow("unset, no ~/.config yet") << false << false;
    QTest::newRow("unset, ~/.config there") << false << true;
    QTest::newRow("set but empty") << true << false;
}

void TestConfigPath::homeConfigFolder()
{
    QFETCH(bool, xdgSet);
    QFETCH(bool, folderThere);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    if (xdgSet)
        qputenv("XDG_CONFIG_HOME", "");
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
    SaveSettings();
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

TOLVO_TEST_MAIN(TestConfigPath)
#include "tst_configpath.moc"
