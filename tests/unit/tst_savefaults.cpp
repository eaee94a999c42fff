// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Application.h"
#include "platform/Error.h"
#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// Saves that the file system refuses: the error is raised, the old file stays
// whole and unchanged and no temporary file is left. Runs as root in a mount
// namespace of its own, so its mounts are invisible to the rest of the machine.
class TestSaveFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void refused_data();
    void refused();

private:
    FakeClockWindow window_;
};

namespace {

// A mount that lasts for the scope.
class Mount
{
public:
    Mount(const QString& target, const char* type, const char* options, unsigned long flags,
          const QString& source = {})
        : target_(QFile::encodeName(target))
    {
        const QByteArray src = source.isEmpty() ? QByteArray(type) : QFile::encodeName(source);
        ok_ = ::mount(src.constData(), target_.constData(), type, flags, options) == 0;
        if (!ok_)
            qWarning("mount %s: %s", target_.constData(), strerror(errno));
    }
    ~Mount()
    {
        if (ok_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    bool ok() const { return ok_; }

private:
    QByteArray target_;
    bool ok_ = false;
};

} // namespace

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
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("immutable file") << "immutable file";
    QTest::newRow("immutable folder") << "immutable folder";
    QTest::newRow("read-only bind mount") << "read-only";
}

void TestSaveFaults::refused()
{
    QFETCH(QString, fault);
    TempConfig config;
    // A small file system of the test's own, so that it can be filled and flagged.
    Mount tmpfs(config.folder(), "tmpfs", "size=256k", 0);
    QVERIFY(tmpfs.ok());
    config.writeIni("; the user's note\n[Properties]\nMainColor=65280\n");
    SaveSettings();
    const QByteArray old = config.readIni();
    QVERIFY(old.startsWith("; the user's note\n[Properties]\nMainColor=16711680\n"));

    std::optional<Mount> readOnly;
    if (fault == "full") {
        QVERIFY(FileFaults::FillDisk(config.folder()));
    } else if (fault == "immutable file") {
        QVERIFY(FileFaults::SetImmutable(config.iniPath(), true));
    } else if (fault == "immutable folder") {
        QVERIFY(FileFaults::SetImmutable(config.folder(), true));
    } else {
        readOnly.emplace(config.folder(), nullptr, nullptr, MS_BIND, config.folder());
        QVERIFY(readOnly->ok());
        QCOMPARE(::mount(nullptr, QFile::encodeName(config.folder()).constData(), nullptr,
                         MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                 0);
        QVERIFY(::access(QFile::encodeName(config.iniPath()).constData(), W_OK) != 0);
    }
    const QStringList before = FileFaults::Entries(config.folder());

    Settings.MainColor = clRed;
    Settings.MainFont = QStringLiteral("Liberation Sans");
    QString error;
    try {
        SaveSettings();
    } catch (const EError& e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
    QCOMPARE(config.readIni(), old);
    // The lock file beside the settings file is kept on purpose; it is no temporary file.
    QCOMPARE(FileFaults::Entries(config.folder()), before);
    QVERIFY(before.contains("Tolvo.ini.lock"));

    // Once the fault is gone, the next save works.
    if (fault == "full")
        QVERIFY(QFile::remove(config.folder() + "/filler"));
    else if (fault == "immutable file")
        QVERIFY(FileFaults::SetImmutable(config.iniPath(), false));
    else if (fault == "immutable folder")
        QVERIFY(FileFaults::SetImmutable(config.folder(), false));
    else
        readOnly.reset();
    SaveSettings();
    QVERIFY(config.readIni().contains("MainColor=255\nMainFont=Liberation Sans\n"));
}

int main(int argc, char** argv)
{
    if (!FileFaults::EnterPrivateMountNamespace())
        return 1;
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    TestSaveFaults tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_savefaults.moc"
