// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/FileReplace.h"
#include "platform/system/IniFile.h"
#include "tests/support/FileLog.h"
#include "tests/support/RawFiles.h"

#include <QDir>
#include <QElapsedTimer>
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
    // Qt Test calls this before each test function and, for a test with data, before each row, so
    // a file, link or lock left by one row can't be seen by the next.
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
    void utf16FileKeepsItsEncoding_data();
    void utf16FileKeepsItsEncoding();
    void valueWrittenAsReadKeepsItsBytes_data();
    void valueWrittenAsReadKeepsItsBytes();
    void pathIsBytes();
    void largeFileIsParsedOncePerReadingOrUpdate();

private:
    // Only builds the name. The file does not exist until a test writes it, which the "missing"
    // row relies on.
    QString path() const { return dir_->filePath("Tolvo.ini"); }
    // Puts raw bytes on disk without going through TIniFile, so a test controls line ends,
    // encoding and a missing final newline exactly. The QFile closes when the helper returns, so
    // the bytes are written out before a TIniFile opens the same path.
    void write(const QByteArray& contents)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
    }
    // The marker tells a file that cannot be opened from one that is empty; both would otherwise
    // compare equal to an empty array.
    QByteArray contents() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Held by pointer so that init() can replace it. Destroying the old QTemporaryDir removes its
    // folder with everything in it.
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
    // Hex fills all 32 bits and is then taken as signed: 4294967295 does not fit an int, so its
    // bits read as -1.
    QTest::newRow("$FFFFFFFF is a bit pattern") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("$8000000F system colour") << QByteArray("$8000000F") << int(0x8000000F);
    // A prefix with no digits after it is not zero but no number at all, so the default comes
    // back.
    QTest::newRow("0x alone") << QByteArray("0x") << 7;
    QTest::newRow("$ alone") << QByteArray("$") << 7;
    QTest::newRow("nine hex digits") << QByteArray("$123456789") << 7;
    // The limit of eight hex digits is counted after leading zeros. Here nine digits are written
    // but only FF counts, which gives 255.
    QTest::newRow("leading zeros do not count") << QByteArray("$0000000FF") << 255;
    QTest::newRow("leading zeros after 0x") << QByteArray("0x000000000000ff") << 255;
    QTest::newRow("leading zeros before eight digits") << QByteArray("$0FFFFFFFF") << -1;
    // Dropping every leading zero leaves nothing, yet digits were there, so this reads as 0 and
    // not as the default, unlike "$" alone.
    QTest::newRow("only zeros") << QByteArray("$000000000") << 0;
    // Without its leading zero this is still 123456789, nine digits, so it is refused like the row
    // without the zero.
    QTest::newRow("nine digits after a leading zero") << QByteArray("$0123456789") << 7;
    QTest::newRow("blue") << QByteArray("blue") << 7;
    QTest::newRow("empty") << QByteArray("") << 7;
    QTest::newRow("trailing garbage") << QByteArray("12a") << 7;
    QTest::newRow("inner space") << QByteArray("1 2") << 7;
    QTest::newRow("quoted") << QByteArray("\"42\"") << 42;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647;
    // The LL suffix is needed because 2147483648 is read before the minus is applied and does not
    // fit an int.
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483648LL);
    QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << 7;
    // Decimal is held to the signed range, while hex is a bit pattern: one more than int max is
    // refused here, though $8000000F, which is larger, is accepted above.
    QTest::newRow("just beyond") << QByteArray("2147483648") << 7;
    QTest::newRow("sign alone") << QByteArray("-") << 7;
    // A sign goes with decimal digits only; before a hex prefix it makes the value unreadable.
    QTest::newRow("negative hex") << QByteArray("-$FF") << 7;
}

void TestIniFile::integers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, read);
    write("[P]\nK=" + value + "\n");
    // No row holds 7 as its own value, so a result of 7 means that the text was refused and the
    // default returned.
    QCOMPARE(TIniFile(QFile::encodeName(path())).ReadInteger("P", "K", 7), read);
}

void TestIniFile::booleans_data()
{
    QTest::addColumn<QByteArray>("value");
    // The four number rows take a default opposite to the expected result, so they cannot pass by
    // falling back to it. The garbage rows run with both defaults, as there the default is the
    // answer.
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
    QCOMPARE(TIniFile(QFile::encodeName(path())).ReadBool("P", "K", def), read);
}

void TestIniFile::longTextIsCut()
{
    // Four mebibytes on a single line, far beyond the 1023 characters that a read returns.
    const QByteArray longValue(4 * 1024 * 1024, 'x');
    write("[P]\nK=" + longValue + "\n");
    QCOMPARE(TIniFile(QFile::encodeName(path())).ReadString("P", "K", "d"), QString(1023, u'x'));

    // A character beyond the basic plane is never cut in half.
    QByteArray value = QByteArray(1022, 'y') + "\xF0\x9F\x95\x90"; // U+1F550
    // The clock face takes two UTF-16 units, so 1022 + 2 = 1024 is one over the limit. A cut at
    // 1023 would leave half a surrogate pair; the whole character goes instead and 1022 remain.
    write("[P]\nK=" + value + "\n");
    QCOMPARE(TIniFile(QFile::encodeName(path())).ReadString("P", "K", "d"), QString(1022, u'y'));
}

void TestIniFile::missingOrOddFilesReadAsDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // as logged; empty: nothing is
    QTest::newRow("missing") << "missing"
                             << "";
    QTest::newRow("directory") << "directory"
                               << "not a regular file";
    // Opening a fifo for reading normally blocks until a writer appears, so this row would hang,
    // not fail, if the reader opened it like an ordinary file.
    QTest::newRow("fifo without a writer") << "fifo"
                                           << "not a regular file";
    QTest::newRow("dangling link into a missing folder") << "dangling"
                                                         << "No such file or directory";
    // The path goes on below a regular file, so the system refuses it with a different error from
    // that of a missing folder.
    QTest::newRow("folder is a regular file") << "below-file"
                                              << "Not a directory";
}

void TestIniFile::missingOrOddFilesReadAsDefaults()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    FileLog log;
    QString file = path();
    // "missing" matches no branch, which leaves the folder empty. "below-file" also changes the
    // path under test, so later checks use file and not path().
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
    TIniFile ini(QFile::encodeName(file));
    QCOMPARE(ini.ReadInteger("P", "K", 7), 7);
    QCOMPARE(ini.ReadString("P", "K", "d"), QString("d"));
    // A missing file is left out because a write would create it, as writeMakesTheFolder shows.
    // The other kinds must refuse the write and say so in the return value.
    if (kind != "missing")
        QVERIFY(!ini.WriteString("P", "K", "v"));
    // No temporary file is left behind.
    QStringList left =
        QDir(dir_->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // removeAll does nothing for a name that is absent, so the same two lines serve every kind,
    // whether or not a lock was made. The Hidden and System filters above let dot files, fifos and
    // broken links show up in the list.
    left.removeAll("Tolvo.ini");
    left.removeAll("Tolvo.ini.lock");
    QCOMPARE(left, QStringList());
    // A file that is simply absent is an ordinary state and must log nothing. For the other kinds
    // the message has to carry both the path that was asked for and the system's reason.
    if (reason.isEmpty())
        QVERIFY2(log.messages().isEmpty(), log.text());
    else
        QVERIFY2(log.has({file, reason}), log.text());
}

void TestIniFile::writeMakesTheFolder()
{
    // Neither "a" nor "a/b" exists yet, so the write has to make two levels before it can create
    // the file.
    const QString deep = dir_->filePath("a/b/Tolvo.ini");
    TIniFile ini(QFile::encodeName(deep));
    QVERIFY(ini.WriteInteger("P", "K", -5));
    QCOMPARE(ini.ReadInteger("P", "K", 0), -5);
    // Read with QFile as well as through ini, so the check covers the bytes on disk and not just
    // what the class reports.
    QFile f(deep);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[P]\nK=-5\n"));
}

void TestIniFile::writeKeepsPermissionsAndFollowsLinks()
{
    // The target lives in a folder of its own, so that files made beside the link can be told from
    // files made beside the target.
    QVERIFY(QDir().mkdir(dir_->filePath("real")));
    const QString target = dir_->filePath("real/settings.ini");
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("; mine\r\n[P]\r\nK=1\r\n");
    }
    // Set explicitly, so the expected mode does not depend on the umask of whoever runs the test.
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QVERIFY(QFile::link(target, path()));

    QVERIFY(TIniFile(QFile::encodeName(path())).WriteBool("P", "K", false));
    // Renaming a new file onto the link's own name would turn the link into a regular file and
    // leave the target unchanged; this check and the next read rule that out.
    QVERIFY(QFileInfo(path()).isSymLink());
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("; mine\r\n[P]\r\nK=0\r\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file-type bits of st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits.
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
    // The same object is used for the refused writes and for the good one at the end, so a failure
    // must not leave it unable to write.
    TIniFile ini(QFile::encodeName(path()));
    QVERIFY(!ini.WriteString("P", "K", "2"));
    QCOMPARE(contents(), QByteArray("[P]\nK=1\n"));
    QVERIFY2(log.has({"open failed", path() + ".lock", "Is a directory"}), log.text());
    // A value with a line break would make keys of its own.
    QVERIFY(QDir().rmdir(path() + ".lock"));
    // Written as it is, this would become three lines: K=2, a header [Q] and a key X. The next
    // call does it with a lone CR, which also ends a line in this format.
    QVERIFY(!ini.WriteString("P", "K", "2\n[Q]\nX=1"));
    QVERIFY(!ini.WriteString("P", "K", "2\rX=1"));
    QCOMPARE(contents(), QByteArray("[P]\nK=1\n"));
    QVERIFY2(log.has({"line break"}), log.text());
    QVERIFY(ini.WriteString("P", "K", "2"));
    QCOMPARE(contents(), QByteArray("[P]\nK=2\n"));
}

// A file saved as UTF-16 ("Unicode") is read, and written back as UTF-16 with its
// mark and line ends.
void TestIniFile::utf16FileKeepsItsEncoding_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<QString>("eol");
    QTest::newRow("little-endian, CRLF") << true << "\r\n";
    QTest::newRow("big-endian, CRLF") << false << "\r\n";
    QTest::newRow("little-endian, LF") << true << "\n";
}

void TestIniFile::utf16FileKeepsItsEncoding()
{
    QFETCH(bool, littleEndian);
    QFETCH(QString, eol);
    // One character of each kind: é is two bytes in UTF-8 and the euro sign three, both a single
    // UTF-16 unit, while the clock face is four bytes and a surrogate pair.
    const QString font = QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x95\x90");
    const QString before = "; " + font + eol + "[Properties]" + eol + "MainFont=" + font + eol +
                           "MainColor=255" + eol + eol + "[Other]" + eol + "X=1" + eol;
    write(RawFiles::utf16WithMark(before, littleEndian));
    TIniFile ini(QFile::encodeName(path()));
    QCOMPARE(ini.ReadString("Properties", "MainFont", "d"), font);
    QCOMPARE(ini.ReadInteger("Properties", "MainColor", 7), 255);

    // The writes up to UpdateFile form one update: a value that stays the same, a changed one, a
    // new key and a new section. The new key must land before the blank line that closes
    // [Properties], the new section at the end.
    ini.BeginUpdate();
    QVERIFY(ini.WriteString("Properties", "MainFont", font));
    QVERIFY(ini.WriteInteger("Properties", "MainColor", 65280));
    QVERIFY(ini.WriteString("Properties", "New", QString::fromUtf8("\xC3\xA9")));
    QVERIFY(ini.WriteString("Added", "K", "v"));
    QVERIFY(ini.UpdateFile());
    const QString after = "; " + font + eol + "[Properties]" + eol + "MainFont=" + font + eol +
                          "MainColor=65280" + eol + QString::fromUtf8("New=\xC3\xA9") + eol + eol +
                          "[Other]" + eol + "X=1" + eol + "[Added]" + eol + "K=v" + eol;
    QCOMPARE(contents(), RawFiles::utf16WithMark(after, littleEndian));
    // A fresh object reads the file from disk, so the answer cannot come from what ini still
    // holds.
    QCOMPARE(TIniFile(QFile::encodeName(path())).ReadString("Properties", "New", "d"),
             QString::fromUtf8("\xC3\xA9"));
}

// Text that reads as what is written back keeps its bytes: the program changed
// nothing. What it did change is written in UTF-8.
void TestIniFile::valueWrittenAsReadKeepsItsBytes_data()
{
    // line and after are raw bytes in the file; read and written are decoded text. When read
    // equals written, after must equal line.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("after");

    const QString cafe = QString::fromUtf8("Caf\xC3\xA9 Sans");
    // 0xE9 followed by a space is not valid UTF-8, so it is read as a single-byte é. Writing the
    // same text must leave that byte and not turn it into C3 A9.
    QTest::newRow("Latin-1, unchanged")
        << QByteArray("K=Caf\xE9 Sans") << cafe << cafe << QByteArray("K=Caf\xE9 Sans");
    QTest::newRow("Windows-1252, unchanged")
        << QByteArray("K=\x93Q\x94 \x80")
        << QString::fromUtf8("\xE2\x80\x9CQ\xE2\x80\x9D \xE2\x82\xAC")
        << QString::fromUtf8("\xE2\x80\x9CQ\xE2\x80\x9D \xE2\x82\xAC")
        << QByteArray("K=\x93Q\x94 \x80");
    QTest::newRow("Latin-1, changed")
        << QByteArray("K=Caf\xE9 Sans") << cafe << QString::fromUtf8("Caf\xC3\xA9 Neue")
        << QByteArray("K=Caf\xC3\xA9 Neue");
    // Only the text Arial is compared, so the quotes and the padding on both sides stay. A real
    // change would drop them.
    QTest::newRow("quotes and spaces, unchanged")
        << QByteArray("  K = \"Arial\"  ") << QString("Arial") << QString("Arial")
        << QByteArray("  K = \"Arial\"  ");
    QTest::newRow("UTF-8, unchanged")
        << QByteArray("K=Caf\xC3\xA9 Sans") << cafe << cafe << QByteArray("K=Caf\xC3\xA9 Sans");
    // Key names match without regard to case, but values are compared exactly.
    QTest::newRow("another letter case is a change")
        << QByteArray("K=tolvo.exe") << QString("tolvo.exe") << QString("Tolvo.exe")
        << QByteArray("K=Tolvo.exe");
}

void TestIniFile::valueWrittenAsReadKeepsItsBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    QFETCH(QString, written);
    QFETCH(QByteArray, after);
    // The comment line holds a byte that is not UTF-8. It must come back untouched even in the row
    // where the value below it is rewritten in UTF-8.
    write("; caf\xE9\r\n[P]\r\n" + line + "\r\n");
    TIniFile ini(QFile::encodeName(path()));
    QCOMPARE(ini.ReadString("P", "K", "d"), read);
    QVERIFY(ini.WriteString("P", "K", written));
    QCOMPARE(contents(), "; caf\xE9\r\n[P]\r\n" + after + "\r\n");
    // The same in one update.
    write("; caf\xE9\r\n[P]\r\n" + line + "\r\n");
    // The file was put back underneath the same object, so the update has to start from what is on
    // disk now and not from the earlier write.
    ini.BeginUpdate();
    QVERIFY(ini.WriteString("P", "K", written));
    QVERIFY(ini.UpdateFile());
    QCOMPARE(contents(), "; caf\xE9\r\n[P]\r\n" + after + "\r\n");
}

namespace {} // namespace

// A folder whose name is not UTF-8 is reached by its own bytes.
void TestIniFile::pathIsBytes()
{
    // A lone 0xE9 does not survive a trip through QString, so the path is kept as bytes and the
    // system calls are used directly instead of QDir and QFile.
    const QByteArray folder = QFile::encodeName(dir_->path()) + "/caf\xE9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/Tolvo.ini";
    TIniFile ini(file);
    QVERIFY(ini.WriteInteger("P", "K", 5));
    struct stat st;
    // Proves that the file lies under exactly these bytes and not under some converted spelling of
    // the name.
    QCOMPARE(::stat(file.constData(), &st), 0);
    QCOMPARE(ini.ReadInteger("P", "K", 0), 5);
    // Nothing but that folder was made; nothing is left in it afterwards, as
    // QTemporaryDir cannot name it.
    QCOMPARE(RawFiles::entryNames(QFile::encodeName(dir_->path())), QByteArrayList{"caf\xE9"});
    // rmdir refuses a folder that still holds anything, so every entry is unlinked first, whatever
    // its name.
    for (const QByteArray& name : RawFiles::entryNames(folder))
        QCOMPARE(::unlink((folder + '/' + name).constData()), 0);
    QCOMPARE(::rmdir(folder.constData()), 0);
}

namespace {

// Takes the fastest of three runs, since other load on the machine can only make a run slower. f
// is called three times on the same file, so it must be repeatable.
template <typename F> qint64 bestOf3(F f)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed());
    }
    return best;
}

} // namespace

// A load's reads and a save's writes each cost about one reading of the file,
// however many keys there are: a file of a million comment lines, against reading
// and splitting it, and replacing it with its own lines, once.
void TestIniFile::largeFileIsParsedOncePerReadingOrUpdate()
{
    QByteArray file = "[Properties]\nMainColor=255\n";
    for (int i = 0; i < 1000000; ++i)
        file += "; a comment line\n";
    file += "[Other]\nX=1\n";
    write(file);
    const QByteArray name = QFile::encodeName(path());
    // The views point into bytes and are valid only while it lives. Each keeps its newline, and a
    // last line without one runs to the end of the array. Returning the count gives the work a
    // visible result.
    const auto split = [](const QByteArray& bytes) {
        std::vector<QByteArrayView> lines;
        for (qsizetype pos = 0; pos < bytes.size();) {
            qsizetype end = bytes.indexOf('\n', pos);
            end = end < 0 ? bytes.size() : end + 1;
            lines.emplace_back(bytes.constData() + pos, end - pos);
            pos = end;
        }
        return lines.size();
    };
    // The baseline for load. The count exceeds a million because the comment lines are joined by
    // two headers and two keys.
    const qint64 readOnce = bestOf3([&] {
        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(split(f.readAll()) > 1000000);
    });
    // The baseline for save. The callback gets the old contents and returns the new; handing back
    // the same bytes costs a full read and replace without changing the file.
    const qint64 replaceOnce = bestOf3([&] {
        QVERIFY(FileIO::ReplaceFile(name, [&](const QByteArray& old) {
            (void)split(old);
            return old;
        }));
    });
    // Only MainColor is in the file at first. The million comments all belong to [Properties], so
    // a search for any of the other nine has the whole section to go through.
    const QStringList keys{"MainColor", "MainFont", "MainFontSize", "MainFontColor", "Top",
                           "Left",      "Height",   "Width",        "Maximized",     "SaveOnExit"};
    // A new object in each run, so no run profits from the snapshot of an earlier one. This is
    // timed before save, while nine of the keys are still missing.
    const qint64 load = bestOf3([&] {
        TIniFile ini(name);
        ini.TakeSnapshot();
        for (const QString& k : keys)
            (void)ini.ReadInteger("Properties", k, 0);
        QCOMPARE(ini.ReadInteger("Properties", "MainColor", 0), 255);
    });
    // The first run adds nine keys; the second and third find them and write the same value again.
    const qint64 save = bestOf3([&] {
        TIniFile ini(name);
        ini.BeginUpdate();
        for (const QString& k : keys)
            QVERIFY(ini.WriteInteger("Properties", k, 255));
        QVERIFY(ini.UpdateFile());
    });
    qInfo("read and split %.1f ms, load %.1f ms; replace %.1f ms, save %.1f ms", readOnce / 1e6,
          load / 1e6, replaceOnce / 1e6, save / 1e6);
    // Once per key would be ten times and more.
    QVERIFY2(load < 4 * readOnce, qPrintable(QString::number(double(load) / double(readOnce))));
    // The factor of four leaves room for timing noise, yet stays well below the ten or so that one
    // replacement per key would cost.
    QVERIFY2(save < 4 * replaceOnce,
             qPrintable(QString::number(double(save) / double(replaceOnce))));
    // After three saves each key must still be there once: MainColor in its old place, the nine
    // others in the order written, after the last comment and before [Other].
    const QByteArray saved = contents();
    QVERIFY(saved.startsWith("[Properties]\nMainColor=255\n; a comment line\n"));
    QVERIFY(saved.endsWith("; a comment line\nMainFont=255\nMainFontSize=255\nMainFontColor=255\n"
                           "Top=255\nLeft=255\nHeight=255\nWidth=255\nMaximized=255\n"
                           "SaveOnExit=255\n[Other]\nX=1\n"));
}

// Runs the tests without creating an application object. The .moc file is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
