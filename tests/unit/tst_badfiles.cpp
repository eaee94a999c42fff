// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/Error.h"
#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/FileLog.h"
#include "tests/support/RawFiles.h"
#include "tests/support/SavedKeys.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/system/FileReplace.h"

#include <cstring>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Settings files that are damaged, odd or not files at all: loading never fails
// and gives what can be read, saving keeps every byte it does not own.
class TestBadFiles : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadThenSave_data();
    void loadThenSave();
    void randomBytes();
    void notAFile_data();
    void notAFile();
    void symlinkFollowed();
    void danglingLinkSavedThrough_data();
    void danglingLinkSavedThrough();
    void lockFollowsNoLink_data();
    void lockFollowsNoLink();
    void readOnlyFileRefused_data();
    void readOnlyFileRefused();
    void hugeFileRefused_data();
    void hugeFileRefused();
    void saveAtTheSizeLimit_data();
    void saveAtTheSizeLimit();
    void foreignEncodingNeverRewritten_data();
    void foreignEncodingNeverRewritten();
    void missingFolderCreated();
    void refusedKeyEndsTheSave();
    void staleTemporaryFilesRemoved_data();
    void staleTemporaryFilesRemoved();

private:
    // Registered by init() through SetClockWindow(). A save takes Top, Left, Height and Width from
    // it and not from the loaded record, so a file with Top=5 is saved with Top=10.
    FakeClockWindow window_;
};

namespace {

// A literal's bytes, NULs included.
template <size_t N> QByteArray raw(const char (&s)[N])
{
    // N counts the literal's closing NUL, which is dropped. Passing the length keeps the NULs
    // inside, where a QByteArray made from the pointer alone would end at the first one.
    return QByteArray(s, N - 1);
}

// The [Application] block that a save adds to a file without one, with the given line end.
QByteArray appBlock(const QByteArray& eol)
{
    return SavedKeys(eol).block("Application");
}

// UTF-8 text as UTF-16 with a byte-order mark.
// Files in the folder besides the ones named: a save leaves none behind.
QStringList strayFiles(const QString& folder, QStringList expected)
{
    // Hidden brings in names with a leading dot, such as a save's temporary files; System brings
    // in FIFOs, sockets and dangling links, which entryList() otherwise leaves out.
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // A name that is not in the folder does no harm here, so callers may list files that only some
    // of their rows create.
    for (const QString& name : expected)
        found.removeAll(name);
    return found;
}

// Gives the message of a refused save, or an empty string when the save went through. Only EError
// is turned into a result; another exception would reach the test.
QString saveError()
{
    try {
        SaveSettings();
    } catch (const EError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

// QtTest runs this before each test function and again before each data row, so a record or window
// changed by one row does not reach the next. It leaves the environment alone; the tests set that
// themselves.
void TestBadFiles::init()
{
    SetClockWindow(&window_);
    window_.state = TWindowState::Normal;
    window_.top = 10;
    window_.left = 20;
    window_.height = 81;
    window_.width = 321;
    Settings = TSettings();
}

// Each row gives the file's bytes, the values expected from a load, and the exact bytes expected
// after a save that follows it. Top, height and width are the loaded values; the saved ones come
// from the window, so the two may differ within a row.
void TestBadFiles::loadThenSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TColor>("color");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("saved");

    const QString times = QStringLiteral("Times New Roman");
    const QByteArray nl = "\n";
    // What a save from the default record writes, the window at 20,10 and 321 by 81.
    const SavedKeys saved = SavedKeys().set("Top", "10").set("Left", "20");
    // The colour with a NUL in it is no number and gives the default, 16711680 (clBlue), while the
    // font keeps its NUL, six characters in all. The literal is split after \0 because \05 would
    // be read as a single octal escape.
    QTest::newRow("NUL bytes inside values")
        << raw("[Properties]\nMainColor=25\0"
               "5\nMainFont=Ar\0ial\n")
        << clBlue << QString::fromUtf8("Ar\0ial", 6) << 20 << 1 << 81 << 321
        << raw("[Properties]\nMainColor=16711680\nMainFont=Ar\0ial\n") +
               saved.lines("Properties", {"MainColor", "MainFont"}) + appBlock(nl);

    // The cut value is also what the save writes, so the line of 4194304 letters comes back with
    // 1023.
    const QByteArray huge(4 * 1024 * 1024, 'A');
    QTest::newRow("one 4 MiB line is cut to 1023 characters")
        << "[Properties]\nMainFont=" + huge + "\n"
        << clBlue << QString(1023, u'A') << 20 << 1 << 81 << 321
        << "[Properties]\n" +
               SavedKeys(saved)
                   .set("MainFont", QByteArray(1023, 'A'))
                   .linesInto("Properties", {"MainFont"}) +
               appBlock(nl);

    // The mark stays in front, and the missing keys go in before the blank line that ends the
    // section. The last line, X=1, has no line end, so it gets a CR before the new block is added.
    QTest::newRow("CR line ends after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Properties]\rTop=5\r\r[Other]\rX=1") << clBlue << times << 20
        << 5 << 81 << 321
        << "\xEF\xBB\xBF[Properties]\r" + saved.withEol("\r").linesInto("Properties", {"Top"}) +
               "\r[Other]\rX=1\r" + appBlock("\r");

    const SavedKeys crlf = saved.withEol("\r\n");
    // Both sections are there already, so no block is added at the end: Version=0.9 gets the
    // program's value in place, and missing keys join their own section.
    QTest::newRow("CRLF line ends kept")
        << QByteArray("[Application]\r\nVersion=0.9\r\n\r\n[Properties]\r\nMainColor=255\r\n"
                      "MainFontSize=12\r\n")
        << clRed << times << 12 << 1 << 81 << 321
        << "[Application]\r\n" + crlf.linesInto("Application", {"Version"}) +
               "\r\n[Properties]\r\n" +
               SavedKeys(crlf)
                   .set("MainColor", "255")
                   .set("MainFontSize", "12")
                   .linesInto("Properties", {"MainColor", "MainFontSize"});

    // The keys added below Top=5 end in LF as that line does, while the new block at the end of
    // the file takes CR, the line end of the first line.
    QTest::newRow("mixed line ends: the blank line after an LF line stays")
        << QByteArray("[Properties]\rTop=5\n\n[Other]\n") << clBlue << times << 20 << 5 << 81 << 321
        << "[Properties]\r" + saved.linesInto("Properties", {"Top"}) + "\n[Other]\n" +
               appBlock("\r");

    // Section names match whatever their case, and the first match wins. The load therefore gives
    // 255 and the default Top of 1, not 65280 and 9, and the saved Top goes into the first
    // section.
    QTest::newRow("a second [PROPERTIES] is never read nor written")
        << QByteArray("[Properties]\nMainColor=255\n\n[PROPERTIES]\nMainColor=65280\nTop=9\n")
        << clRed << times << 20 << 1 << 81 << 321
        << "[Properties]\n" +
               SavedKeys(saved).set("MainColor", "255").linesInto("Properties", {"MainColor"}) +
               "\n[PROPERTIES]\nMainColor=65280\nTop=9\n" + appBlock(nl);

    // With neither of the program's sections in the file, both are added after the foreign bytes,
    // [Application] first. Decoding and encoding the whole file again would change bytes such as
    // \xFF\xFE.
    const QByteArray foreign("; caf\xE9\n[Foreign]\nName=Caf\xE9 \xFF\xFE\xC3\x28\n");
    QTest::newRow("Latin-1 and invalid UTF-8 in a foreign section kept")
        << foreign << clBlue << times << 20 << 1 << 81 << 321
        << foreign + appBlock(nl) + saved.block("Properties");

    // The keys a save has to add when the file holds only MainColor and MainFont; shared by the
    // UTF-16 rows and the Latin-1 row.
    const QByteArray rest = crlf.lines("Properties", {"MainColor", "MainFont"});
    const QString cafe = QString::fromUtf8("Caf\xC3\xA9 Sans");
    const QByteArray cafeUtf8("[Properties]\r\nMainFont=Caf\xC3\xA9 Sans\r\nMainColor=255\r\n");
    // The added lines must be in the file's own encoding and byte order too, so the expected text
    // is put together first and converted as a whole.
    for (const bool le : {true, false})
        QTest::newRow(le ? "UTF-16 little-endian with a mark" : "UTF-16 big-endian with a mark")
            << RawFiles::utf16WithMark(QString::fromUtf8(cafeUtf8), le) << clRed << cafe << 20 << 1
            << 81 << 321
            << RawFiles::utf16WithMark(QString::fromUtf8(cafeUtf8 + rest + appBlock("\r\n")), le);

    // \xE9 followed by a space is not valid UTF-8, so the value falls back to Windows-1252 and
    // gives the same name as the UTF-16 rows. The font has not changed, so its line keeps the
    // single byte and is not turned into UTF-8.
    QTest::newRow("a Latin-1 font name is read as Windows-1252 and kept")
        << QByteArray("[Properties]\r\nMainFont=Caf\xE9 Sans\r\nMainColor=255\r\n") << clRed << cafe
        << 20 << 1 << 81 << 321
        << "[Properties]\r\nMainFont=Caf\xE9 Sans\r\nMainColor=255\r\n" + rest + appBlock("\r\n");

    // Keys match whatever their case and the blanks around them. Only the value is replaced: "
    // TOP = 5" becomes "  TOP = 10", with its indent, capitals and spaces kept.
    QTest::newRow("keys keep their spelling")
        << QByteArray("[PROPERTIES]\nMAINCOLOR=255\nmainfont = Arial\n  TOP = 5\n") << clRed
        << QString("Arial") << 20 << 5 << 81 << 321
        << "[PROPERTIES]\nMAINCOLOR=255\nmainfont = Arial\n  TOP = 10\n" +
               saved.lines("Properties", {"MainColor", "MainFont", "Top"}) + appBlock(nl);

    // Both numbers have more than eight digits, nine after $ and fourteen after 0x, yet their
    // values fit: leading zeros must not count as overflow. They are saved in decimal, as 255 and
    // 65280.
    QTest::newRow("hexadecimal with leading zeros")
        << QByteArray("[Properties]\nMainColor=$0000000FF\nMainFontColor=0x0000000000ff00\n")
        << clRed << times << 20 << 1 << 81 << 321
        << "[Properties]\n" +
               SavedKeys(saved)
                   .set("MainColor", "255")
                   .set("MainFontColor", "65280")
                   .linesInto("Properties", {"MainColor", "MainFontColor"}) +
               appBlock(nl);

    // 99999999999 does not fit a 32-bit int, so the colour falls back to the default. The other
    // numbers fit and are loaded as they stand, without a check of their sense. Of these only the
    // font size, -7, is saved again; Width, Height and Top come from the window.
    QTest::newRow("out-of-range numbers")
        << QByteArray("[Properties]\nMainColor=99999999999\nMainFontSize=-7\nWidth=0\n"
                      "Height=-50\nTop=-100000\n")
        << clBlue << times << -7 << -100000 << -50 << 0
        << "[Properties]\n" +
               SavedKeys(saved)
                   .set("MainFontSize", "-7")
                   .linesInto("Properties",
                              {"MainColor", "MainFontSize", "Width", "Height", "Top"}) +
               appBlock(nl);

    // A size of 100000 fits an int, so it passes through both load and save without being clamped.
    QTest::newRow("huge font size") << QByteArray("[Properties]\nMainFontSize=100000\n") << clBlue
                                    << times << 100000 << 1 << 81 << 321
                                    << "[Properties]\n" +
                                           SavedKeys(saved)
                                               .set("MainFontSize", "100000")
                                               .linesInto("Properties", {"MainFontSize"}) +
                                           appBlock(nl);
}

void TestBadFiles::loadThenSave()
{
    QFETCH(QByteArray, file);
    TempConfig config;
    config.writeIni(file);
    FileLog log;

    LoadSettings();
    QTEST(Settings.MainColor, "color");
    QTEST(Settings.MainFont, "font");
    QTEST(Settings.MainFontSize, "fontSize");
    QTEST(Settings.Top, "top");
    QTEST(Settings.Height, "height");
    QTEST(Settings.Width, "width");

    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QFETCH(QByteArray, saved);
    if (saved.size() < 4096)
        QCOMPARE(config.readIni(), saved);
    else
        QVERIFY(config.readIni() == saved); // too long to print
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "Tolvo.ini.lock"}), QStringList());
    // Damaged contents are no failure of the file.
    QVERIFY2(log.messages().isEmpty(), log.text());
}

void TestBadFiles::randomBytes()
{
    TempConfig config;
    QByteArray noise(20000, '\0');
    QRandomGenerator gen(20000);
    for (char& c : noise)
        c = char(gen.bounded(256));
    config.writeIni(noise);
    Settings.MainColor = clRed;

    LoadSettings();
    const TSettings d;
    QCOMPARE(Settings.MainColor, d.MainColor);
    QCOMPARE(Settings.MainFont, d.MainFont);
    QCOMPARE(Settings.Top, d.Top);

    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    const QByteArray saved = config.readIni();
    QVERIFY(saved.startsWith(noise));
    Settings = TSettings();
    Settings.MainColor = clRed;
    LoadSettings();
    QCOMPARE(Settings.MainColor, d.MainColor);
    QCOMPARE(Settings.Top, 10);
    QCOMPARE(Settings.Left, 20);
}

// Each row puts something other than a readable regular file at the settings path. The save's
// message is the same for all of them; the reason that tells them apart is found only in the log.
void TestBadFiles::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // as the save logs it
    QTest::newRow("directory") << "directory"
                               << "not a regular file";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    // The link's target lies in a folder that does not exist, and the save must not create it.
    // When the folder is there and only the file is missing, the save succeeds, as
    // danglingLinkSavedThrough() shows.
    QTest::newRow("dangling symbolic link") << "dangling"
                                            << "No such file or directory";
    QTest::newRow("folder is a regular file") << "folder file"
                                              << "Not a directory";
    QTest::newRow("socket") << "socket"
                            << "not a regular file";
    QTest::newRow("link to a FIFO elsewhere") << "link to fifo"
                                              << "not a regular file";
    QTest::newRow("link to /dev/null") << "link to /dev/null"
                                       << "not a regular file";
}

void TestBadFiles::notAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TempConfig config;
    FileLog log;
    QString folder = config.folder();
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(config.iniPath()));
    } else if (kind == "fifo") {
        // Opening a FIFO for reading waits until a writer comes, and none does here; the time
        // check after the load is there for this case.
        QCOMPARE(::mkfifo(QFile::encodeName(config.iniPath()).constData(), 0600), 0);
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(config.folder() + "/nowhere/Tolvo.ini", config.iniPath()));
    } else if (kind == "socket") {
        const QByteArray name = QFile::encodeName(config.iniPath());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name must be shorter than sun_path, so that the zeroed structure leaves a NUL after
        // the copied bytes.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // bind() creates the socket's file, and closing the descriptor does not remove it, so it
        // is still there for the load and the save.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else if (kind == "link to fifo") {
        QVERIFY(QDir().mkdir(config.folder() + "/elsewhere"));
        QCOMPARE(::mkfifo(QFile::encodeName(config.folder() + "/elsewhere/pipe").constData(), 0600),
                 0);
        QVERIFY(QFile::link("elsewhere/pipe", config.iniPath()));
    } else if (kind == "link to /dev/null") {
        // Checked beforehand, so that finding the file after the save would mean that the save
        // made it.
        QVERIFY(!QFileInfo::exists("/dev/null.lock"));
        QVERIFY(QFile::link("/dev/null", config.iniPath()));
    } else {
        // The settings folder itself is a regular file here, so each path below it fails.
        // config.iniPath() still names a path in the temporary folder, where nothing exists.
        // TempConfig's destructor undoes this second change of the variable as well.
        folder = config.folder() + "/plain";
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }
    const QFileInfo before(config.iniPath());

    // Neither value is a default, so the checks after the load show that a file that cannot be
    // read resets the record instead of leaving it as it was.
    Settings.MainColor = clRed;
    Settings.Top = 77;
    QElapsedTimer clock;
    clock.start();
    LoadSettings();
    QVERIFY2(clock.elapsed() < 2000, "reading blocked");
    QCOMPARE(Settings.MainColor, clBlue);
    QCOMPARE(Settings.Top, 1);

    QCOMPARE(saveError(), QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(log.has({"failed for", reason}), log.text());
    const QFileInfo after(config.iniPath());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.exists(), before.exists());
    QVERIFY(!QFileInfo::exists(config.folder() + "/nowhere"));
    // Refused before anything is made: no lock file, here or beside a link's target.
    QVERIFY(!QFileInfo::exists("/dev/null.lock"));
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "plain", "elsewhere"}), QStringList());
    // The list above accepts the folder "elsewhere" by name only, so its contents need a check of
    // their own.
    if (kind == "link to fifo")
        QCOMPARE(QDir(config.folder() + "/elsewhere")
                     .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"pipe"});
}

void TestBadFiles::symlinkFollowed()
{
    TempConfig config;
    const QString target = config.folder() + "/real/clock.ini";
    QVERIFY(QDir().mkpath(config.folder() + "/real"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Properties]\nMainColor=255\n; mine\n");
    }
    QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    QVERIFY(QFile::link("real/clock.ini", config.iniPath()));

    LoadSettings();
    QCOMPARE(Settings.MainColor, clRed);
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());

    QCOMPARE(QFileInfo(config.iniPath()).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    char link[64] = {};
    QCOMPARE(::readlink(QFile::encodeName(config.iniPath()).constData(), link, sizeof link - 1),
             qsizetype(strlen("real/clock.ini")));
    QCOMPARE(QByteArray(link), QByteArray("real/clock.ini"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    QVERIFY(saved.startsWith("[Properties]\nMainColor=255\n; mine\nMainFont=Times New Roman\n"));
    QVERIFY(saved.contains("Top=10\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // The lock is in the settings folder, not beside the link's target.
    QCOMPARE(strayFiles(config.folder() + "/real", {"clock.ini"}), QStringList());
    QVERIFY(QFileInfo(config.iniPath() + ".lock").isFile());
}

void TestBadFiles::danglingLinkSavedThrough_data()
{
    QTest::addColumn<QString>("link");    // Tolvo.ini's link text; %1 is the top folder
    QTest::addColumn<QString>("hop");     // where a second link stands, from the top folder
    QTest::addColumn<QString>("second");  // that link's text, or none
    QTest::addColumn<QString>("written"); // the file the saves make, from the top folder
    QTest::newRow("relative, into a dotfiles folder")
        << "../dots/Tolvo.ini" << QString() << QString() << "dots/Tolvo.ini";
    QTest::newRow("absolute") << "%1/dots/Tolvo.ini" << QString() << QString() << "dots/Tolvo.ini";
    QTest::newRow("through a second link") << "hop"
                                           << "config/hop"
                                           << "../dots/Tolvo.ini"
                                           << "dots/Tolvo.ini";
    // The second link's text is read from its own folder, not from the first one's.
    QTest::newRow("through a second link in another folder") << "../dots/hop"
                                                             << "dots/hop"
                                                             << "mine.ini"
                                                             << "dots/mine.ini";
}

// A dotfiles set-up before its first save: Tolvo.ini links to a file not there yet.
void TestBadFiles::danglingLinkSavedThrough()
{
    QFETCH(QString, link);
    QFETCH(QString, hop);
    QFETCH(QString, second);
    QFETCH(QString, written);
    QTemporaryDir top;
    const QString folder = top.path() + "/config";
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir().mkdir(top.path() + "/dots"));
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    const QString ini = folder + "/Tolvo.ini";
    const QByteArray linkText =
        QFile::encodeName(link.contains("%1") ? link.arg(top.path()) : link);
    QCOMPARE(::symlink(linkText.constData(), QFile::encodeName(ini).constData()), 0);
    if (!second.isEmpty())
        QCOMPARE(::symlink(QFile::encodeName(second).constData(),
                           QFile::encodeName(top.path() + u'/' + hop).constData()),
                 0);

    Settings.MainColor = clRed;
    const QString error = saveError();
    Settings.MainColor = clLime;
    const QString again = saveError();
    qputenv("XDG_CONFIG_HOME", previous);
    QCOMPARE(error, QString());
    QCOMPARE(again, QString());

    QFile target(top.path() + u'/' + written);
    QVERIFY(target.open(QIODevice::ReadOnly));
    const QByteArray saved = target.readAll();
    QVERIFY2(saved.startsWith(appBlock("\n") + "[Properties]\nMainColor=65280\n"),
             saved.constData());
    char text[256] = {};
    QCOMPARE(::readlink(QFile::encodeName(ini).constData(), text, sizeof text - 1),
             qsizetype(linkText.size()));
    QCOMPARE(QByteArray(text), linkText);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target.fileName()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0666 & ~mask));
    const QString writtenName = QFileInfo(written).fileName();
    QCOMPARE(strayFiles(top.path() + "/dots", {writtenName, "hop"}), QStringList());
    // Nothing is made in the settings folder but the lock.
    QCOMPARE(strayFiles(folder, {"Tolvo.ini", "Tolvo.ini.lock", "hop"}), QStringList());
}

void TestBadFiles::lockFollowsNoLink_data()
{
    QTest::addColumn<bool>("dangling"); // the lock's link names a file not there yet
    QTest::newRow("Tolvo.ini.lock a dangling link") << true;
    QTest::newRow("Tolvo.ini.lock a link to a file elsewhere") << false;
}

void TestBadFiles::lockFollowsNoLink()
{
    QFETCH(bool, dangling);
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=65280\n");
    QVERIFY(QDir().mkdir(config.folder() + "/other"));
    const QString other = config.folder() + "/other/theirs";
    if (!dangling) {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write("theirs\n"), qint64(7));
    }
    // The link is the same in both rows; it dangles when the file "theirs" was not made above.
    QVERIFY(QFile::link(other, config.iniPath() + ".lock"));
    FileLog log;
    QCOMPARE(saveError(), QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(log.has({"Tolvo.ini.lock", "symbolic link"}), log.text());
    QCOMPARE(config.readIni(), QByteArray("[Properties]\nMainColor=65280\n"));
    // Following the link would create the missing file in the dangling row; in the other row the
    // check below shows that the file's contents were left alone.
    QCOMPARE(QFileInfo::exists(other), !dangling);
    if (!dangling) {
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("theirs\n"));
    }
    QVERIFY(QFileInfo(config.iniPath() + ".lock").isSymLink());
}

void TestBadFiles::readOnlyFileRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0444, read-only for everyone") << 0444;
    QTest::newRow("0400, read-only for its owner") << 0400;
    QTest::newRow("0550, no write bit") << 0550;
}

// A file without a write bit is how a set-up is locked: refused to root too.
void TestBadFiles::readOnlyFileRefused()
{
    QFETCH(int, mode);
    TempConfig config;
    const QByteArray old = "; locked by the administrator\n[Properties]\nMainColor=65280\n";
    config.writeIni(old);
    // The mode is set after writeIni(), which needs to open the file for writing.
    QCOMPARE(::chmod(QFile::encodeName(config.iniPath()).constData(), mode_t(mode)), 0);
    Settings.MainColor = clRed;
    FileLog log;
    QCOMPARE(saveError(), QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(log.has({"failed for", config.iniPath(), "read-only"}), log.text());
    QCOMPARE(config.readIni(), old);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(config.iniPath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "Tolvo.ini.lock"}), QStringList());
    // Given its write bit back, it is saved as before.
    QCOMPARE(::chmod(QFile::encodeName(config.iniPath()).constData(), mode_t(mode | 0200)), 0);
    QCOMPARE(saveError(), QString());
    QVERIFY(config.readIni().startsWith(
        "; locked by the administrator\n[Properties]\nMainColor=255\n"));
}

void TestBadFiles::hugeFileRefused_data()
{
    QTest::addColumn<qint64>("size"); // a sparse file of so many bytes
    // The qint64 comes before the shift because 100 << 30 is 107374182400, too large for an int.
    QTest::newRow("100 GiB") << (qint64(100) << 30);
    QTest::newRow("a byte over the limit") << FileIO::MaxFileSize + 1;
}

// Neither read into memory nor rewritten: the clock starts with the defaults and a
// save leaves the file as it is.
void TestBadFiles::hugeFileRefused()
{
    QFETCH(qint64, size);
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=255\n");
    {
        QFile f(config.iniPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Growing the file leaves a hole that takes up no disk space where the file system allows
        // it; elsewhere the row is skipped, not failed.
        if (!f.resize(size))
            QSKIP(qPrintable("no sparse file of that size here: " + f.errorString()));
    }
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(config.iniPath()).constData(), &before), 0);
    Settings.MainColor = clLime;
    FileLog log;
    QElapsedTimer clock;
    clock.start();
    LoadSettings();
    QVERIFY2(clock.elapsed() < 2000, "the load read the file");
    QCOMPARE(Settings.MainColor, clBlue);
    QCOMPARE(saveError(), QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(log.has({"failed for", config.iniPath(), "larger than"}), log.text());
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(config.iniPath()).constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    // The same inode means that no new file was put in its place, and the same number of blocks
    // that the hole was not filled with written zeros.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_blocks, before.st_blocks);
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "Tolvo.ini.lock"}), QStringList());
}

namespace {

// A settings file of exactly size bytes that holds MainColor=255 after a comment
// line that pads it: UTF-8, or UTF-16 little-endian with its mark (and an odd last
// byte when size is odd).
QByteArray paddedFile(bool utf16, qint64 size)
{
    const QByteArray head = "; ", tail = "\n[Properties]\nMainColor=255\n";
    if (!utf16)
        return head + QByteArray(size - head.size() - tail.size(), 'p') + tail;
    const qint64 chars = (size - 2) / 2;
    QByteArray text = head + QByteArray(chars - head.size() - tail.size(), 'p') + tail;
    QByteArray file = RawFiles::utf16WithMark(QString::fromLatin1(text), true);
    if ((size - 2) % 2)
        file += 'x';
    return file;
}

} // namespace

void TestBadFiles::saveAtTheSizeLimit_data()
{
    QTest::addColumn<bool>("utf16");
    QTest::addColumn<bool>("ofTheSave"); // the size is of what the save would write, not the file's
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("saved");
    const qint64 max = FileIO::MaxFileSize;
    for (const bool utf16 : {false, true}) {
        const char* form = utf16 ? "UTF-16" : "UTF-8";
        QTest::addRow("%s, the file at the limit", form) << utf16 << false << max << false;
        QTest::addRow("%s, the file a byte under it", form) << utf16 << false << max - 1 << false;
        QTest::addRow("%s, the save comes to the limit", form) << utf16 << true << max << true;
        QTest::addRow("%s, the save a byte over it", form) << utf16 << true << max + 1 << false;
    }
}

// A file up to the limit is read; a save whose file would be over it is refused,
// since that file would read as the defaults at every start and refuse every save.
void TestBadFiles::saveAtTheSizeLimit()
{
    QFETCH(bool, utf16);
    QFETCH(bool, ofTheSave);
    QFETCH(qint64, size);
    QFETCH(bool, saved);
    TempConfig config;
    qint64 oldSize = size;
    if (ofTheSave) {
        // What a save adds to such a file, whatever the padding.
        const QByteArray small = paddedFile(utf16, 1000);
        config.writeIni(small);
        LoadSettings();
        QCOMPARE(saveError(), QString());
        oldSize -= config.readIni().size() - small.size();
    }
    const QByteArray old = paddedFile(utf16, oldSize);
    QCOMPARE(old.size(), oldSize);
    config.writeIni(old);

    Settings.MainColor = clLime;
    LoadSettings();
    QCOMPARE(Settings.MainColor, clRed);
    FileLog log;
    const QString error = saveError();
    const QByteArray after = config.readIni();
    if (saved) {
        QCOMPARE(error, QString());
        QCOMPARE(after.size(), size);
        QVERIFY(after.startsWith(old.left(old.size() - 40)));
        Settings.MainColor = clLime;
        LoadSettings();
        QCOMPARE(Settings.MainColor, clRed);
    } else {
        QCOMPARE(error, QStringLiteral("Unable to write to Tolvo.ini"));
        QVERIFY2(log.has({"write failed for", config.iniPath(), "larger than"}), log.text());
        QCOMPARE(after.size(), old.size());
        QVERIFY(after == old); // too long to print
    }
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "Tolvo.ini.lock"}), QStringList());
}

void TestBadFiles::foreignEncodingNeverRewritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("encoding"); // as the refused save logs it

    const QString text = QStringLiteral("; mine\r\n[Properties]\r\nMainColor=255\r\n");
    QStringEncoder le(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf32BE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-32 little-endian") << QByteArray(le(text)) << "UTF-32 LE";
    QTest::newRow("UTF-32 big-endian") << QByteArray(be(text)) << "UTF-32 BE";
    // Its keys are ASCII, readable as bytes; its other text is not UTF-8.
    QTest::newRow("GB18030") << "\x84\x31\x95\x33" + text.toLatin1() << "GB18030";
}

// A file in an encoding the clock cannot write back as it came is read as the
// defaults and never rewritten: a save is refused and leaves every byte.
void TestBadFiles::foreignEncodingNeverRewritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, encoding);
    TempConfig config;
    config.writeIni(file);
    Settings.MainColor = clLime;
    LoadSettings();
    QCOMPARE(Settings.MainColor, clBlue);
    QCOMPARE(Settings.MainFont, QStringLiteral("Times New Roman"));
    FileLog log;
    QCOMPARE(saveError(), QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(log.has({"write failed for", config.iniPath(), encoding, "cannot write back"}),
             log.text());
    QCOMPARE(config.readIni(), file);
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "Tolvo.ini.lock"}), QStringList());
}

void TestBadFiles::missingFolderCreated()
{
    TempConfig config;
    const QString folder = config.folder() + "/not/yet";
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    LoadSettings();
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QFile f(folder + "/Tolvo.ini");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(appBlock("\n") + "[Properties]\nMainColor=16711680\n"));
}

void TestBadFiles::refusedKeyEndsTheSave()
{
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=65280\nMainFont=Arial\n");
    Settings.MainColor = clRed;
    // Written as it is, this value would break into two lines of the file, and the second would no
    // longer belong to the key.
    Settings.MainFont = QStringLiteral("Two\nLines");
    FileLog log;
    QCOMPARE(saveError(), QStringLiteral("Unable to write to Tolvo.ini"));
    QVERIFY2(log.has({"MainFont", "line break"}), log.text());
    // The keys before the refused one are written, the later ones are not.
    QCOMPARE(config.readIni(), "[Properties]\nMainColor=255\nMainFont=Arial\n" + appBlock("\n"));
}

void TestBadFiles::staleTemporaryFilesRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");  // a folder of that name, not a file
    QTest::addColumn<bool>("removed"); // by the next save
    QTest::addColumn<bool>("locked");  // held as a running save holds its own

    QTest::newRow("a killed save's temporary file")
        << ".Tolvo.ini.tolvo-save-Ab3dEf.tmp" << false << true << false;
    QTest::newRow("a running save's temporary file")
        << ".Tolvo.ini.tolvo-save-Ab3dEf.tmp" << false << false << true;
    QTest::newRow("a killed save's temporary file, digits")
        << ".Tolvo.ini.tolvo-save-000000.tmp" << false << true << false;
    QTest::newRow("the user's backup") << "Tolvo.ini.backup" << false << false << false;
    QTest::newRow("the user's Tolvo.ini.backup.tmp")
        << "Tolvo.ini.backup.tmp" << false << false << false;
    QTest::newRow("the user's Tolvo.ini.before.tmp")
        << "Tolvo.ini.before.tmp" << false << false << false;
    QTest::newRow("the user's six-letter name")
        << "Tolvo.ini.Ab3dEf.tmp" << false << false << false;
    QTest::newRow("the user's six-digit name") << "Tolvo.ini.000000.tmp" << false << false << false;
    QTest::newRow("random part too short")
        << ".Tolvo.ini.tolvo-save-Ab3d.tmp" << false << false << false;
    QTest::newRow("random part too long")
        << ".Tolvo.ini.tolvo-save-Ab3dEf7.tmp" << false << false << false;
    QTest::newRow("random part not letters or digits")
        << ".Tolvo.ini.tolvo-save-Ab-dEf.tmp" << false << false << false;
    QTest::newRow("more after the suffix")
        << ".Tolvo.ini.tolvo-save-Ab3dEf.tmp.old" << false << false << false;
    QTest::newRow("another file's temporary file")
        << ".Other.ini.tolvo-save-Ab3dEf.tmp" << false << false << false;
    QTest::newRow("not hidden") << "Tolvo.ini.tolvo-save-Ab3dEf.tmp" << false << false << false;
    QTest::newRow("a folder of that form")
        << ".Tolvo.ini.tolvo-save-dirDir.tmp" << true << false << false;
}

void TestBadFiles::staleTemporaryFilesRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    QFETCH(bool, locked);
    TempConfig config;
    const QString path = config.folder() + u'/' + name;
    QFile held(path);
    if (folder) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(held.open(QIODevice::WriteOnly));
        QCOMPARE(held.write("the user's own\n"), qint64(15));
        QVERIFY(held.flush());
        if (locked)
            QCOMPARE(::flock(held.handle(), LOCK_EX), 0);
        else
            held.close();
    }
    QVERIFY_THROWS_NO_EXCEPTION(SaveSettings());
    QCOMPARE(QFileInfo::exists(path), !removed);
    if (!folder && !removed) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the user's own\n"));
    }
    QCOMPARE(strayFiles(config.folder(), {"Tolvo.ini", "Tolvo.ini.lock", name}), QStringList());
}

// The macro makes the application object before the test object. The include after it is needed
// because a Q_OBJECT class defined in a .cpp file must have its moc output compiled into the same
// file.
TOLVO_TEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
