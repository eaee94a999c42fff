// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/ClockWindow.h"
#include "settings/Settings.h"

#include "platform/values/Error.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/FileLog.h"
#include "tests/support/SavedKeys.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

#include <optional>

namespace {

// A window at bounds of its own, so a save shows where they came from.
class FakeWindow : public FakeClockWindow
{
public:
    // The four bounds differ from one another, from the default 1, 1, 81, 321 and from the 100 to
    // 400 used in saveByWindowState, so a swapped field or a bound taken from the wrong source
    // fails a compare.
    FakeWindow() { top = 10, left = 20, height = 30, width = 40; }
};

} // namespace

// Loading, saving and applying the settings against a recording window.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row. The record is
    // global, so without the reset the values one row loads or saves would leak into the next.
    void init() { Settings = TSettings{}; }
    void noFileGivesDefaultsAndWritesNothing();
    void theDefaultsAreTheDocumentedFile();
    void oneSaveOfTheDefaultsFromNothing();
    void load_data();
    void load();
    void applyInOrderMaximizingLast();
    void sizeBelowAPointDrawsAtTheDefault_data();
    void sizeBelowAPointDrawsAtTheDefault();
    void saveByWindowState_data();
    void saveByWindowState();
    void saveKeepsForeignLinesAndOverwritesApplicationKeys();
    void windowManagerStatesSavedAndLoaded_data();
    void windowManagerStatesSavedAndLoaded();
    void windowManagerAskedBeforeMaximizing();
    void failedSaveStopsAtThatKey();
    void firstSaveFollowsTheUmask_data();
    void firstSaveFollowsTheUmask();
};

void TestSettings::noFileGivesDefaultsAndWritesNothing()
{
    TempConfig config;
    FileLog log;
    // Neither value is a default, so the checks below pass only if the load resets fields it finds
    // no key for, instead of leaving them as they were.
    Settings.MainFont = "junk";
    Settings.SaveOnExit = true;
    LoadSettings();
    // A fresh record is the reference for the colour and the font name. The other defaults are
    // spelled out as numbers, so a changed one fails here.
    const TSettings d;
    QCOMPARE(Settings.MainColor, d.MainColor);
    QCOMPARE(Settings.MainFont, d.MainFont);
    QCOMPARE(Settings.MainFontSize, 20);
    QCOMPARE(Settings.MainFontColor, clWhite);
    QCOMPARE(Settings.Top, 1);
    QCOMPARE(Settings.Left, 1);
    QCOMPARE(Settings.Height, 81);
    QCOMPARE(Settings.Width, 321);
    QCOMPARE(Settings.Maximized, false);
    QCOMPARE(Settings.SaveOnExit, false);
    // Loading must leave nothing behind in the folder, not even a file of defaults.
    QVERIFY(QDir(config.folder()).isEmpty());
    QCOMPARE(SettingsFilePath(), QFile::encodeName(config.iniPath()));
    // A missing file is no failure.
    QVERIFY2(log.messages().isEmpty(), log.text());
}

// The one place that spells the whole file out, as the README and the manual
// page show it: every other expected file follows the table of keys.
void TestSettings::theDefaultsAreTheDocumentedFile()
{
    // SavedKeys with nothing set stands for a save of the defaults. Colours are decimal with red
    // in the low byte: 16711680 is 0xFF0000, blue, and 16777215 is 0xFFFFFF, white.
    QCOMPARE(SavedKeys().file(), QByteArray("[Application]\n"
                                            "ProgramName=Tolvo.exe\n"
                                            "Version=1.0\n"
                                            "ReleaseDate=20 October 1997\n"
                                            "[Properties]\n"
                                            "MainColor=16711680\n"
                                            "MainFont=Times New Roman\n"
                                            "MainFontSize=20\n"
                                            "MainFontColor=16777215\n"
                                            "Top=1\n"
                                            "Left=1\n"
                                            "Height=81\n"
                                            "Width=321\n"
                                            "Maximized=0\n"
                                            "SaveOnExit=0\n"
                                            "OnTop=0\n"
                                            "OnAllDesktops=0\n"));
}

void TestSettings::oneSaveOfTheDefaultsFromNothing()
{
    TempConfig config;
    FileLog log;
    FakeWindow w;
    // A save takes the bounds from the window and not from the record, so the window must stand at
    // the default bounds for the file to match. Left at 10, 20, 30, 40 it would give Top=10 and so
    // on.
    w.top = 1, w.left = 1, w.height = 81, w.width = 321;
    SaveSettings();
    QCOMPARE(config.readIni(), SavedKeys().file());
    // Saved again, nothing moves.
    SaveSettings();
    // The second save has to find the keys of the first and replace them where they stand.
    // Appending them again, or changing the blank lines, would break this compare.
    QCOMPARE(config.readIni(), SavedKeys().file());
    QVERIFY2(log.messages().isEmpty(), log.text());
}

void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("mainColor");
    QTest::addColumn<QString>("mainFont");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("top");

    // Red is the low byte of a colour, so 0xff, $FF and 255 all name the same red.
    QTest::newRow("0xff is red") << QByteArray("[Properties]\nMainColor=0xff\n") << 255
                                 << "Times New Roman" << false << 1;
    QTest::newRow("$FF is red") << QByteArray("[Properties]\nMainColor=$FF\n") << 255
                                << "Times New Roman" << false << 1;
    // A prefix without digits is not a number, and neither is a colour name. Both fall back to the
    // default colour instead of to 0, which would be black.
    QTest::newRow("0x is the default")
        << QByteArray("[Properties]\nMainColor=0x\n") << clBlue << "Times New Roman" << false << 1;
    QTest::newRow("blue is the default") << QByteArray("[Properties]\nMainColor=blue\n") << clBlue
                                         << "Times New Roman" << false << 1;
    // The flag is not limited to 0 and 1: a 2 also reads as true.
    QTest::newRow("Maximized=2 is true")
        << QByteArray("[Properties]\nMaximized=2\n") << clBlue << "Times New Roman" << true << 1;
    // Section and key names match in any case and with spaces around them. The value loses its
    // outer spaces but keeps the one inside the name, and a far negative Top is taken as it is,
    // without clamping.
    QTest::newRow("any case, spaces")
        << QByteArray("[ properties ]\n  mainfont =  Liberation Serif \nTOP=-100000\n") << clBlue
        << "Liberation Serif" << false << -100000;
    // The same key names under another section must not count, so both the colour and Top stay at
    // their defaults.
    QTest::newRow("Application is never read")
        << QByteArray("[Application]\nMainColor=255\nTop=5\n") << clBlue << "Times New Roman"
        << false << 1;
    // A key that is present with nothing after the equals sign gives an empty name. Only a missing
    // key gives Times New Roman.
    QTest::newRow("empty font name is kept")
        << QByteArray("[Properties]\nMainFont=\n") << clBlue << "" << false << 1;
    QTest::newRow("garbage") << QByteArray("\x00\xff[[[\n==\n[Properties\nTop=9\n", 22) << clBlue
                             << "Times New Roman" << false << 1;
}

void TestSettings::load()
{
    QFETCH(QByteArray, file);
    QFETCH(int, mainColor);
    QFETCH(QString, mainFont);
    QFETCH(bool, maximized);
    QFETCH(int, top);
    TempConfig config;
    config.writeIni(file);
    LoadSettings();
    QCOMPARE(Settings.MainColor, mainColor);
    QCOMPARE(Settings.MainFont, mainFont);
    QCOMPARE(Settings.Maximized, maximized);
    QCOMPARE(Settings.Top, top);
    // Loading must not rewrite the file, not even to tidy values it could not read, so the bytes
    // are compared with what was written.
    QCOMPARE(config.readIni(), file);
}

void TestSettings::applyInOrderMaximizingLast()
{
    FakeWindow w;
    // Every bound has its own value, so a setter called with the wrong field shows up below.
    Settings.Top = 5, Settings.Left = 6, Settings.Height = 7, Settings.Width = 8;
    Settings.MainColor = clRed, Settings.MainFont = "Arial", Settings.MainFontSize = 30;
    Settings.MainFontColor = clLime;
    ApplySettings();
    // Eight calls and no more: with Maximized, OnTop and OnAllDesktops at false, the window is not
    // asked for any of those states.
    QCOMPARE(w.calls,
             (QStringList{"top", "left", "height", "width", "color", "font", "fontcolor", "size"}));
    QCOMPARE(QList<int>({w.top, w.left, w.height, w.width, w.panelColor, w.fontSize, w.fontColor}),
             QList<int>({5, 6, 7, 8, clRed, 30, clLime}));
    QCOMPARE(w.fontName, QString("Arial"));

    // The record of calls is emptied so that the positions checked below count from the second
    // apply.
    w.calls.clear();
    Settings.Maximized = true;
    ApplySettings();
    QCOMPARE(w.calls.last(), QString("maximize"));
    // Width is again the fourth call, at index 3, so all four bounds are set while the window is
    // not yet maximized.
    QCOMPARE(w.calls.indexOf("width"), 3);
}

void TestSettings::sizeBelowAPointDrawsAtTheDefault_data()
{
    // The first column is the text in the file, the second the size the window is given. Below 1
    // the window gets 20, and from 1 upwards the stored number itself.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("drawn");
    QTest::newRow("0") << QByteArray("0") << 20;
    QTest::newRow("-20") << QByteArray("-20") << 20;
    // The lowest 32-bit value must still be read as a number, since the test also expects it back
    // unchanged in the record and in the file.
    QTest::newRow("the least integer") << QByteArray("-2147483648") << 20;
    QTest::newRow("1, the least drawn") << QByteArray("1") << 1;
    // Too large to draw: the window draws what it can.
    QTest::newRow("100000") << QByteArray("100000") << 100000;
}

void TestSettings::sizeBelowAPointDrawsAtTheDefault()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, drawn);
    TempConfig config;
    config.writeIni("[Properties]\nMainFontSize=" + stored + "\n");
    FakeWindow w;
    LoadSettings();
    ApplySettings();
    QCOMPARE(w.fontSize, drawn);
    // The record, and so the file, keeps the stored value.
    QCOMPARE(QByteArray::number(Settings.MainFontSize), stored);
    // Saving after applying shows that the size used for drawing does not find its way back: a
    // stored 0 is drawn at 20 but written as 0.
    SaveSettings();
    // The line breaks on both sides make this match a whole line. Without the last one, a stored 1
    // would also be found in MainFontSize=100000.
    QVERIFY2(config.readIni().contains("\nMainFontSize=" + stored + "\n"), config.readIni());
}

void TestSettings::saveByWindowState_data()
{
    QTest::addColumn<TWindowState>("state");
    QTest::addColumn<bool>("maximizedBefore");
    QTest::addColumn<QByteArray>("bounds");    // as the file holds them after the save
    QTest::addColumn<QByteArray>("maximized"); // the Maximized line after the save

    // These are the bounds the file holds before the save, and the next line has those of
    // FakeWindow. Which of the two the file ends up with tells whether the save used the window's
    // bounds.
    const QByteArray previous = "Top=100\nLeft=200\nHeight=300\nWidth=400\n";
    const QByteArray current = "Top=10\nLeft=20\nHeight=30\nWidth=40\n";
    // Only a normal window supplies its own bounds, and it also clears a Maximized left from
    // earlier.
    QTest::newRow("normal clears Maximized")
        << TWindowState::Normal << true << current << QByteArray("Maximized=0");
    QTest::newRow("maximized keeps the old bounds")
        << TWindowState::Maximized << false << previous << QByteArray("Maximized=1");
    // Minimized and full screen say nothing about whether the window was maximized before, so the
    // earlier flag is carried over. Each state therefore needs a row for both values.
    QTest::newRow("minimized keeps Maximized false")
        << TWindowState::Minimized << false << previous << QByteArray("Maximized=0");
    QTest::newRow("minimized keeps Maximized true")
        << TWindowState::Minimized << true << previous << QByteArray("Maximized=1");
    QTest::newRow("full screen keeps Maximized false")
        << TWindowState::FullScreen << false << previous << QByteArray("Maximized=0");
    QTest::newRow("full screen keeps Maximized true")
        << TWindowState::FullScreen << true << previous << QByteArray("Maximized=1");
}

void TestSettings::saveByWindowState()
{
    QFETCH(TWindowState, state);
    QFETCH(bool, maximizedBefore);
    QFETCH(QByteArray, bounds);
    QFETCH(QByteArray, maximized);
    TempConfig config;
    config.writeIni("[Properties]\nTop=100\nLeft=200\nHeight=300\nWidth=400\nMaximized=" +
                    QByteArray(maximizedBefore ? "1" : "0") + "\n");
    // The load brings the old bounds and flag into the record first, as at a program start, so
    // that the save has earlier values to keep.
    LoadSettings();
    FakeWindow w;
    w.state = state;
    SaveSettings();
    const QByteArray file = config.readIni();
    // The bounds are matched as one block, which also fixes the order Top, Left, Height, Width.
    // The leading line break ties the match to the start of a line.
    QVERIFY2(file.contains("\n" + bounds), file.constData());
    QVERIFY2(file.contains("\n" + maximized + "\n"), file.constData());
    // The save updates the record in memory as well as the file, so the two must agree afterwards.
    QCOMPARE(Settings.Maximized, maximized.endsWith('1'));
}

void TestSettings::saveKeepsForeignLinesAndOverwritesApplicationKeys()
{
    TempConfig config;
    // The file mixes what a save must leave alone (a comment, an unknown key, a foreign section
    // that also has a MainColor) with keys it must overwrite. Names are in unusual case and lines
    // end in CR LF.
    const QByteArray before = "; my clock\r\n"
                              "[application]\r\n"
                              "version=9.9\r\n"
                              "Extra=keep me\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "MainColor=1\r\n"
                              "[PROPERTIES]\r\n"
                              "maincolor=255\r\n"
                              "Unknown = 1 ; note\r\n"
                              "\r\n";
    config.writeIni(before);
    LoadSettings();
    // 255 comes from [PROPERTIES]. Had the section been ignored, the 1 under [Other] could have
    // been taken instead.
    QCOMPARE(Settings.MainColor, clRed);
    FakeWindow w;
    w.top = 1, w.left = 1, w.height = 81, w.width = 321;
    SaveSettings();
    // The expected lines are built with CR LF, because keys added to a file have to use the line
    // ending the file already has.
    const SavedKeys saved("\r\n");
    // A key already there is replaced in place under its own spelling, so version=9.9 becomes
    // version=1.0. Missing keys go at the end of their section, ahead of its closing blank line.
    // Version and MainColor are left out of the added lines because they are already present, and
    // a second copy would be a duplicate.
    QCOMPARE(config.readIni(), "; my clock\r\n"
                               "[application]\r\n"
                               "version=1.0\r\n"
                               "Extra=keep me\r\n" +
                                   saved.lines("Application", {"Version"}) +
                                   "\r\n"
                                   "[Other]\r\n"
                                   "MainColor=1\r\n"
                                   "[PROPERTIES]\r\n"
                                   "maincolor=255\r\n"
                                   "Unknown = 1 ; note\r\n" +
                                   saved.lines("Properties", {"MainColor"}) + "\r\n");
}

using MaybeBool = std::optional<bool>;

void TestSettings::windowManagerStatesSavedAndLoaded_data()
{
    QTest::addColumn<QByteArray>("before"); // the file's keys before the save
    QTest::addColumn<TWindowState>("state");
    QTest::addColumn<MaybeBool>("onTop"); // what the window manager does; nothing: cannot tell
    QTest::addColumn<MaybeBool>("onAllDesktops");
    QTest::addColumn<bool>("savedOnTop");
    QTest::addColumn<bool>("savedOnAllDesktops");

    // The third value is an empty optional: the window manager gave no answer, which must not be
    // treated as a no.
    const MaybeBool no = false, yes = true, untold;
    const QByteArray none, both = "OnTop=1\nOnAllDesktops=1\n";
    QTest::newRow("on top") << none << TWindowState::Normal << yes << no << true << false;
    QTest::newRow("on every desktop") << none << TWindowState::Normal << no << yes << false << true;
    QTest::newRow("minimized, both")
        << none << TWindowState::Minimized << yes << yes << true << true;
    QTest::newRow("maximized, on top")
        << none << TWindowState::Maximized << yes << no << true << false;
    QTest::newRow("full screen, every desktop")
        << none << TWindowState::FullScreen << no << yes << false << true;
    // A definite no from the window manager wins over the 1 in the file. In the next row no answer
    // at all leaves that 1 standing.
    QTest::newRow("both taken off since the start")
        << both << TWindowState::Normal << no << no << false << false;
    QTest::newRow("cannot tell: the file's values kept")
        << both << TWindowState::Normal << untold << untold << true << true;
    QTest::newRow("cannot tell, minimized: the file's values kept")
        << both << TWindowState::Minimized << untold << untold << true << true;
    QTest::newRow("cannot tell, no keys: the defaults")
        << none << TWindowState::Normal << untold << untold << false << false;
}

void TestSettings::windowManagerStatesSavedAndLoaded()
{
    QFETCH(QByteArray, before);
    QFETCH(TWindowState, state);
    QFETCH(MaybeBool, onTop);
    QFETCH(MaybeBool, onAllDesktops);
    QFETCH(bool, savedOnTop);
    QFETCH(bool, savedOnAllDesktops);
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=255\n" + before);
    LoadSettings();
    {
        // The block ends this window's life before the one for the next start is made, so the two
        // never exist at the same time.
        FakeWindow w;
        w.state = state, w.onTop = onTop, w.onAllDesktops = onAllDesktops;
        SaveSettings();
    }
    const QByteArray file = config.readIni();
    const QByteArray onTopLine = SavedKeys().set("OnTop", savedOnTop ? "1" : "0").line("OnTop");
    const QByteArray allLine =
        SavedKeys().set("OnAllDesktops", savedOnAllDesktops ? "1" : "0").line("OnAllDesktops");
    QVERIFY2(file.contains("\n" + onTopLine), file.constData());
    QVERIFY2(file.contains("\n" + allLine), file.constData());

    // The next start asks the window manager for what was saved, and for nothing else.
    Settings = TSettings{};
    // The record has just been reset, so the flags compared below can only have come from the
    // file.
    LoadSettings();
    QCOMPARE(Settings.OnTop, savedOnTop);
    QCOMPARE(Settings.OnAllDesktops, savedOnAllDesktops);
    FakeWindow next;
    ApplySettings();
    // Comparing for equality checks both directions: the request is made when the flag was saved,
    // and is absent when it was not.
    QCOMPARE(next.calls.contains("ontop"), savedOnTop);
    QCOMPARE(next.calls.contains("alldesktops"), savedOnAllDesktops);
}

void TestSettings::windowManagerAskedBeforeMaximizing()
{
    TempConfig config;
    // The keys stand in a different order from the calls expected below, so the order of the
    // requests cannot come from the file. OnTop=5 counts as true, like any Maximized=2.
    config.writeIni("[Properties]\nOnAllDesktops=1\nMaximized=1\nOnTop=5\n");
    LoadSettings();
    FakeWindow w;
    ApplySettings();
    // The first eight calls, index 0 to 7, are the bounds, colours and font checked in
    // applyInOrderMaximizingLast. What follows them is only the requests for window states.
    QCOMPARE(w.calls.mid(8), (QStringList{"ontop", "alldesktops", "maximize"}));
}

void TestSettings::failedSaveStopsAtThatKey()
{
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=65280\n");
    FileLog log;
    FakeWindow w;
    // The file turns unwritable while the window's bounds are read: a lock that
    // cannot be taken refuses every write from then on. The save is one replacement
    // of the file, so the old file stays whole: none of the save's keys are in it.
    w.onReadTop = [&] {
        // A lock file may already be at this path, and mkdir fails on a name that is taken. With a
        // directory there instead, opening the lock for writing fails with "Is a directory", the
        // text looked for in the log below.
        QFile::remove(config.iniPath() + ".lock");
        QVERIFY(QDir().mkdir(config.iniPath() + ".lock"));
    };
    // The record now differs from the file's 65280, so a colour written before the failure would
    // show in the final compare.
    Settings.MainColor = clRed;
    try {
        // The save must throw. If it returns, the next line fails the test.
        SaveSettings();
        QFAIL("the save did not report the failure");
    } catch (const EError& e) {
        QCOMPARE(e.Message(), QString("Unable to write to Tolvo.ini"));
    }
    QCOMPARE(config.readIni(), QByteArray("[Properties]\nMainColor=65280\n"));
    QVERIFY2(log.has({"open failed", config.iniPath() + ".lock", "Is a directory"}), log.text());
}

void TestSettings::firstSaveFollowsTheUmask_data()
{
    // The modes follow from 0666 with the umask's bits removed: 0666 without 027 leaves 0640. The
    // numbers are octal, as the leading zero says.
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022 gives 0644") << 022 << 0644;
    QTest::newRow("077 gives 0600") << 077 << 0600;
    QTest::newRow("027 gives 0640") << 027 << 0640;
    QTest::newRow("002 gives 0664") << 002 << 0664;
}

void TestSettings::firstSaveFollowsTheUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    TempConfig config;
    FakeWindow w;
    // The umask belongs to the whole process. The call sets the new one and returns the old, which
    // the destructor puts back even when a failing compare leaves the function early. The leading
    // :: is needed because the local variable umask hides the function.
    struct RestoreUmask
    {
        mode_t previous;
        ~RestoreUmask() { ::umask(previous); }
    } restore{::umask(mode_t(umask))};
    SaveSettings();
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(config.iniPath()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission bits
    // with setuid, setgid and sticky.
    QCOMPARE(int(st.st_mode & 07777), mode);
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
