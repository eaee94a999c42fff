// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/IniFile.h"
#include "tests/support/FileLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The profile file on disk: value forms, and what reads and writes do with files
// that are missing, odd or cannot be written.
class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void integers_data();
    void integers();
    void booleans_data();
    void booleans();
    void longTextIsCut();
    void missingOrOddFilesReadAsDefaults_data();
    void missingOrOddFilesReadAsDefaults();
    void writeMakesTheFolder();
    void writeKeepsPermissionsAndFollowsLinks();
    void failedWriteLeavesTheFileWhole();

private:
    QString path() const { return dir_->filePath("Tolvo.ini"); }
    void write(const QByteArray& contents)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
    }
    QByteArray contents() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestIniFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
}

void TestIniFile::integers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("read"); // with default 7

    QTest::newRow("decimal") << QByteArray("255") << 255;
    QTest::newRow("negative") << QByteArray("-12") << -12;
    QTest::newRow("plus sign") << QByteArray("+12") << 12;
    QTest::newRow("0xff") << QByteArray("0xff") << 255;
    QTest::newRow("0XFF") << QByteArray("0XFF") << 255;
    QTest::newRow("$FF") << QByteArray("$FF") << 255;
    QTest::newRow("$ff") << QByteArray("$ff") << 255;
    QTest::newRow("$FFFFFFFF is a bit pattern") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("$8000000F system colour") << QByteArray("$8000000F") << int(0x8000000F);
    QTest::newRow("0x alone") << QByteArray("0x") << 7;
    QTest::newRow("$ alone") << QByteArray("$") << 7;
    QTest::newRow("nine hex digits") << QByteArray("$123456789") << 7;
    QTest::newRow("blue") << QByteArray("blue") << 7;
    QTest::newRow("empty") << QByteArray("") << 7;
    QTest::newRow("trailing garbage") << QByteArray("12a") << 7;
    QTest::newRow("inner space") << QByteArray("1 2") << 7;
    QTest::newRow("quoted") << QByteArray("\"42\"") << 42;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483648LL);
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << 7;
    QTest::newRow("just beyond") << QByteArray("2147483648") << 7;
    QTest::newRow("sign alone") << QByteArray("-") << 7;
    QTest::newRow("negative hex") << QByteArray("-$FF") << 7;
}

void TestIniFile::integers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, read);
    write("[P]\nK=" + value + "\n");
    QCOMPARE(TIniFile(path()).ReadInteger("P", "K", 7), read);
}

void TestIniFile::booleans_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("read");
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("2 is true") << QByteArray("2") << false << true;
    QTest::newRow("-1 is true") << QByteArray("-1") << false << true;
    QTest::newRow("garbage takes the default true") << QByteArray("yes") << true << true;
    QTest::newRow("garbage takes the default false") << QByteArray("yes") << false << false;
}

void TestIniFile::booleans()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, def);
    QFETCH(bool, read);
    write("[P]\nK=" + value + "\n");
    QCOMPARE(TIniFile(path()).ReadBool("P", "K", def), read);
}

void TestIniFile::longTextIsCut()
{
    const QByteArray longValue(4 * 1024 * 1024, 'x');
    write("[P]\nK=" + longValue + "\n");
    QCOMPARE(TIniFile(path()).ReadString("P", "K", "d"), QString(1023, u'x'));

    // A character beyond the basic plane is never cut in half.
    QByteArray value = QByteArray(1022, 'y') + "\xF0\x9F\x95\x90"; // U+1F550
    write("[P]\nK=" + value + "\n");
    QCOMPARE(TIniFile(path()).ReadString("P", "K", "d"), QString(1022, u'y'));
}

void TestIniFile::missingOrOddFilesReadAsDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // as logged; empty: nothing is
    QTest::newRow("missing") << "missing"
                             << "";
    QTest::newRow("directory") << "directory"
                               << "not a regular file";
    QTest::newRow("fifo without a writer") << "fifo"
                                           << "not a regular file";
    QTest::newRow("dangling link into a missing folder") << "dangling"
                                                         << "No such file or directory";
    QTest::newRow("folder is a regular file") << "below-file"
                                              << "Not a directory";
}

void TestIniFile::missingOrOddFilesReadAsDefaults()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    FileLog log;
    QString file = path();
    if (kind == "directory")
        QVERIFY(QDir().mkdir(file));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == "dangling")
        QVERIFY(QFile::link(dir_->filePath("nowhere/Tolvo.ini"), file));
    else if (kind == "below-file") {
        write("[P]\nK=1\n");
        file = path() + "/Tolvo.ini";
    }
    TIniFile ini(file);
    QCOMPARE(ini.ReadInteger("P", "K", 7), 7);
    QCOMPARE(ini.ReadString("P", "K", "d"), QString("d"));
    if (kind != "missing")
        QVERIFY(!ini.WriteString("P", "K", "v"));
    // No temporary file is left behind.
    QStringList left =
        QDir(dir_->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll("Tolvo.ini");
    left.removeAll("Tolvo.ini.lock");
    QCOMPARE(left, QStringList());
    if (reason.isEmpty())
        QVERIFY2(log.messages().isEmpty(), log.text());
    else
        QVERIFY2(log.has({file, reason}), log.text());
}

void TestIniFile::writeMakesTheFolder()
{
    const QString deep = dir_->filePath("a/b/Tolvo.ini");
    TIniFile ini(deep);
    QVERIFY(ini.WriteInteger("P", "K", -5));
    QCOMPARE(ini.ReadInteger("P", "K", 0), -5);
    QFile f(deep);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[P]\nK=-5\n"));
}

void TestIniFile::writeKeepsPermissionsAndFollowsLinks()
{
    QVERIFY(QDir().mkdir(dir_->filePath("real")));
    const QString target = dir_->filePath("real/settings.ini");
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; mine\r\n[P]\r\nK=1\r\n");
    }
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QVERIFY(QFile::link(target, path()));

    QVERIFY(TIniFile(path()).WriteBool("P", "K", false));
    QVERIFY(QFileInfo(path()).isSymLink());
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("; mine\r\n[P]\r\nK=0\r\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // The lock stays in the link's folder; nothing is made beside the target.
    QCOMPARE(QDir(dir_->filePath("real")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"settings.ini"}));
    QVERIFY(QFileInfo(path() + ".lock").isFile());
}

void TestIniFile::failedWriteLeavesTheFileWhole()
{
    write("[P]\nK=1\n");
    FileLog log;
    // A lock that cannot be taken refuses the write before anything is touched.
    QVERIFY(QDir().mkdir(path() + ".lock"));
    TIniFile ini(path());
    QVERIFY(!ini.WriteString("P", "K", "2"));
    QCOMPARE(contents(), QByteArray("[P]\nK=1\n"));
    QVERIFY2(log.has({"open failed", path() + ".lock", "Is a directory"}), log.text());
    // A value with a line break would make keys of its own.
    QVERIFY(QDir().rmdir(path() + ".lock"));
    QVERIFY(!ini.WriteString("P", "K", "2\n[Q]\nX=1"));
    QVERIFY(!ini.WriteString("P", "K", "2\rX=1"));
    QCOMPARE(contents(), QByteArray("[P]\nK=1\n"));
    QVERIFY2(log.has({"line break"}), log.text());
    QVERIFY(ini.WriteString("P", "K", "2"));
    QCOMPARE(contents(), QByteArray("[P]\nK=2\n"));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
