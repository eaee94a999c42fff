// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SaveLoopRecords.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Saves by another user than the file's: root started with a user's HOME (as
// sudo -E does) and the user's own saves afterwards. The second user is "nobody",
// whom only root may act as; a test run by anyone else skips.
class TestSaveOwner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rootKeepsTheUsersFile();
    void ownerAndGroupKept_data();
    void ownerAndGroupKept();
    void rootsLockRefusesNoLaterSave_data();
    void rootsLockRefusesNoLaterSave();
    void foreignFileRefused();

private:
    // A config folder of the user's, in a folder the user may pass through.
    void makeUsersFolder();
    // save_loop as the user, one save of record B; its exit code and error.
    int saveAsUser(QByteArray* error = nullptr);
    bool owned(const QString& path, uid_t uid, gid_t gid, mode_t mode);

    uid_t uid_ = 0;
    gid_t gid_ = 0;
    // The save loop where the second user may run it: the build folder may lie
    // under root's own home, which nobody else may enter.
    std::optional<QTemporaryDir> bin_;
    QString saveLoop_;
    std::optional<QTemporaryDir> top_;
    QString folder_;
    QByteArray previous_;
    mode_t umask_ = 0;
    FakeClockWindow window_;
};

void TestSaveOwner::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("acting as a second user needs root");
    const passwd* user = ::getpwnam("nobody");
    if (!user)
        QSKIP("no user \"nobody\" to be the file's owner");
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    if (::access(SAVE_LOOP, X_OK) != 0)
        QSKIP("the save loop cannot be run");
    bin_.emplace();
    QVERIFY(bin_->isValid());
    saveLoop_ = bin_->filePath(QStringLiteral("save_loop"));
    QVERIFY(QFile::copy(QStringLiteral(SAVE_LOOP), saveLoop_));
    QCOMPARE(::chmod(QFile::encodeName(bin_->path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(saveLoop_).constData(), 0755), 0);
    // Root in a container or a user namespace may not give files away or change user.
    QTemporaryDir probe;
    if (::chown(QFile::encodeName(probe.path()).constData(), uid_, gid_) != 0)
        QSKIP("files cannot be given to \"nobody\" here");
    QProcess p;
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    p.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(9);
    });
    p.start(QStringLiteral("true"), {});
    if (!p.waitForFinished() || p.exitCode() != 0)
        QSKIP("no process can run as \"nobody\" here");
}

void TestSaveOwner::init()
{
    umask_ = ::umask(022);
    previous_ = qgetenv("XDG_CONFIG_HOME");
    makeUsersFolder();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder_));
    SetClockWindow(&window_);
}

void TestSaveOwner::cleanup()
{
    qputenv("XDG_CONFIG_HOME", previous_);
    ::umask(umask_);
    top_.reset();
}

void TestSaveOwner::makeUsersFolder()
{
    top_.emplace();
    QVERIFY(top_->isValid());
    QCOMPARE(::chmod(QFile::encodeName(top_->path()).constData(), 0755), 0);
    folder_ = top_->path() + "/config";
    QVERIFY(QDir().mkdir(folder_));
    QCOMPARE(::chown(QFile::encodeName(folder_).constData(), uid_, gid_), 0);
}

int TestSaveOwner::saveAsUser(QByteArray* error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder_);
    env.insert("HOME", folder_);
    p.setProcessEnvironment(env);
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    p.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(9);
    });
    p.start(saveLoop_, {"B", "1"});
    if (!p.waitForFinished())
        return -1;
    if (error)
        *error = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool TestSaveOwner::owned(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (st.st_uid != uid || st.st_gid != gid || (st.st_mode & 07777) != mode) {
        qWarning("%s: owner %u, group %u, mode %o", qPrintable(path), st.st_uid, st.st_gid,
                 st.st_mode & 07777);
        return false;
    }
    return true;
}

// Root's save replaces the user's file with one that is still the user's, mode kept.
void TestSaveOwner::rootKeepsTheUsersFile()
{
    const QString ini = folder_ + "/Tolvo.ini";
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; mine\n[Properties]\nMainColor=65280\n");
    }
    QCOMPARE(::chown(QFile::encodeName(ini).constData(), uid_, gid_), 0);
    QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0640), 0);
    useSaveLoopRecord('A', window_);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QVERIFY(owned(ini, uid_, gid_, 0640));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("; mine\n[Properties]\nMainColor=255\n"));
}

void TestSaveOwner::ownerAndGroupKept_data()
{
    QTest::addColumn<bool>("rootsFile"); // root's file in the user's group, else the reverse
    QTest::newRow("root's own file in another group") << true;
    QTest::newRow("another user's file in root's group") << false;
}

// Where only one of owner and group is the saving process's, the other is kept too:
// a file in a shared group keeps its group.
void TestSaveOwner::ownerAndGroupKept()
{
    QFETCH(bool, rootsFile);
    const uid_t uid = rootsFile ? 0 : uid_;
    const gid_t gid = rootsFile ? gid_ : 0;
    const QString ini = folder_ + "/Tolvo.ini";
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; shared\n[Properties]\nMainColor=65280\n");
    }
    QCOMPARE(::chown(QFile::encodeName(ini).constData(), uid, gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0640), 0);
    useSaveLoopRecord('A', window_);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QVERIFY(owned(ini, uid, gid, 0640));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("; shared\n[Properties]\nMainColor=255\n"));
}

void TestSaveOwner::rootsLockRefusesNoLaterSave_data()
{
    QTest::addColumn<bool>("oldLock"); // an unreadable lock that an older copy left
    QTest::newRow("the lock root's save made") << false;
    QTest::newRow("a lock root left with mode 0600") << true;
}

// The lock file root's save leaves behind never refuses the user's later saves.
void TestSaveOwner::rootsLockRefusesNoLaterSave()
{
    QFETCH(bool, oldLock);
    const QString lock = folder_ + "/Tolvo.ini.lock";
    {
        QFile f(folder_ + "/Tolvo.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(::chown(QFile::encodeName(folder_ + "/Tolvo.ini").constData(), uid_, gid_), 0);
    useSaveLoopRecord('A', window_);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    if (oldLock) {
        QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0600), 0);
        QVERIFY(owned(lock, 0, 0, 0600));
    } else {
        QVERIFY(owned(lock, 0, 0, 0644));
    }
    QByteArray error;
    QCOMPARE(saveAsUser(&error), 0);
    QCOMPARE(error, QByteArray());
    QFile f(folder_ + "/Tolvo.ini");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("MainColor=65280\n"));
}

// A root-owned 0644 file in the user's folder: the user may not write it, so the
// save is refused and leaves it byte for byte, though the folder would let the
// rename through.
void TestSaveOwner::foreignFileRefused()
{
    const QString ini = folder_ + "/Tolvo.ini";
    const QByteArray old = "; set up by the administrator\n[Properties]\nMainColor=255\n";
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
    QByteArray error;
    QCOMPARE(saveAsUser(&error), 1);
    QVERIFY2(error.endsWith("Unable to write to Tolvo.ini\n"), error.constData());
    QVERIFY2(error.contains("Permission denied"), error.constData());
    QVERIFY(owned(ini, 0, 0, 0644));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
}

TOLVO_TEST_MAIN(TestSaveOwner)
#include "tst_saveowner.moc"
