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

#include <algorithm>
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

// Fails unless first was called, and then was called after it.
void precedes(const QStringList& calls, const char* first, const char* then)
{
    const qsizetype a = calls.indexOf(QLatin1String(first)),
                    b = calls.lastIndexOf(QLatin1String(then));
    QVERIFY2(a >= 0 && b > a, qPrintable(QStringLiteral("%1 before %2 in: %3")
                                             .arg(first, then, calls.join(QLatin1String(", ")))));
}

} // namespace

Q_DECLARE_METATYPE(TOutside)

// Loading, saving and applying the settings against a recording window.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { Settings = TSettings{}; }
    void noFileGivesDefaultsAndWritesNothing();
    void theDefaultsAreTheDocumentedFile();
    void oneSaveOfTheDefaultsFromNothing();
    void load_data();
    void load();
    void applyInOrderMaximizingLast();
    void sizeBelowAPointDrawsAtTheDefault_data();
    void sizeBelowAPointDrawsAtTheDefault();
    void integersWithoutARangeAsStored_data();
    void integersWithoutARangeAsStored();
    void rangeKeepsAndGives_data();
    void rangeKeepsAndGives();
    void rangedKeysLoadAndSaveByTheirRow_data();
    void rangedKeysLoadAndSaveByTheirRow();
    void boundsWhereThePlatformCannotTell_data();
    void boundsWhereThePlatformCannotTell();
    void saveByWindowState_data();
    void saveByWindowState();
    void saveKeepsForeignLinesAndOverwritesApplicationKeys();
    void windowManagerStatesSavedAndLoaded_data();
    void windowManagerStatesSavedAndLoaded();
    void windowManagerAskedBeforeMaximizing();
    void failedSaveStopsAtThatKey();
    void firstSaveFollowsTheUmask_data();
    void firstSaveFollowsTheUmask();
    void savedFileDifferenceShowsTheLine_data();
    void savedFileDifferenceShowsTheLine();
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

// The one place that spells the file a save writes from the defaults out, key
// by key: every other expected file follows the table of keys. The README and
// the manual page list each key with its default (tst_settingsdocs holds them to
// the table), not this file. A key added since goes at the end of the last
// section, after these lines.
void TestSettings::theDefaultsAreTheDocumentedFile()
{
    const QByteArray file = SavedKeys().file();
    const QByteArray documented("[Application]\n"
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
                                "OnAllDesktops=0\n");
    TOLVO_COMPARE_SAVED_FILE(file.left(documented.size()), documented);
    const QByteArray after = file.mid(documented.size());
    QVERIFY2(!after.startsWith('[') && !after.contains("\n["), after.constData());
}

void TestSettings::oneSaveOfTheDefaultsFromNothing()
{
    TempConfig config;
    FileLog log;
    FakeWindow w;
    w.top = 1, w.left = 1, w.height = 81, w.width = 321;
    SaveSettings();
    TOLVO_COMPARE_SAVED_FILE(config.readIni(), SavedKeys().file());
    // Saved again, nothing moves.
    SaveSettings();
    TOLVO_COMPARE_SAVED_FILE(config.readIni(), SavedKeys().file());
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
    TOLVO_COMPARE_SAVED_FILE(config.readIni(), file);
}

// What matters of the order: the normal bounds are set before the window is
// maximized, so a restore returns to them, and maximizing comes last. Whatever
// else a setting does to the window may come anywhere before it.
void TestSettings::applyInOrderMaximizingLast()
{
    FakeWindow w;
    Settings.Top = 5, Settings.Left = 6, Settings.Height = 7, Settings.Width = 8;
    Settings.MainColor = clRed, Settings.MainFont = "Arial", Settings.MainFontSize = 30;
    Settings.MainFontColor = clLime;
    ApplySettings();
    QCOMPARE(QList<int>({w.top, w.left, w.height, w.width, w.panelColor, w.fontSize, w.fontColor}),
             QList<int>({5, 6, 7, 8, clRed, 30, clLime}));
    QCOMPARE(w.fontName, QString("Arial"));
    QVERIFY2(!w.calls.contains("maximize"), qPrintable(w.calls.join(", ")));

    w.calls.clear();
    Settings.Maximized = true;
    ApplySettings();
    QCOMPARE(w.calls.last(), QString("maximize"));
    QCOMPARE(w.calls.count("maximize"), 1);
    for (const char* bound : {"top", "left", "height", "width"})
        precedes(w.calls, bound, "maximize");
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

// The keys without a range of their own: whatever integer the file holds reaches
// the window, the record and the next file as it was.
void TestSettings::integersWithoutARangeAsStored_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("the least integer") << QByteArray("-2147483648");
    QTest::newRow("the most integer") << QByteArray("2147483647");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("below zero") << QByteArray("-5");
}

void TestSettings::integersWithoutARangeAsStored()
{
    QFETCH(QByteArray, value);
    const int v = value.toInt();
    TempConfig config;
    SavedKeys expected;
    for (const char* key : {"MainColor", "MainFontColor", "Top", "Left", "Height", "Width"})
        expected.set(key, value);
    config.writeIni(expected.block("Properties"));
    LoadSettings();
    FakeWindow w;
    ApplySettings();
    QCOMPARE(QList<int>({w.panelColor, w.fontColor, w.top, w.left, w.height, w.width}),
             QList<int>({v, v, v, v, v, v}));
    QCOMPARE(QList<int>({Settings.MainColor, Settings.MainFontColor, Settings.Top, Settings.Left,
                         Settings.Height, Settings.Width}),
             QList<int>({v, v, v, v, v, v}));
    SaveSettings();
    TOLVO_COMPARE_SAVED_FILE(config.readIni(),
                             expected.block("Properties") + expected.block("Application"));
}

void TestSettings::rangeKeepsAndGives_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<TOutside>("outside");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("kept");  // in the record and the file
    QTest::addColumn<int>("given"); // to the window
    const TOutside clamp = TOutside::Clamp, atDefault = TOutside::DrawAtDefault;
    const int low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    // A default of 50 throughout.
    QTest::newRow("clamped: inside") << 20 << 100 << clamp << 70 << 70 << 70;
    QTest::newRow("clamped: the least") << 20 << 100 << clamp << 20 << 20 << 20;
    QTest::newRow("clamped: below") << 20 << 100 << clamp << 19 << 20 << 20;
    QTest::newRow("clamped: the least integer") << 20 << 100 << clamp << low << 20 << 20;
    QTest::newRow("clamped: the most") << 20 << 100 << clamp << 100 << 100 << 100;
    QTest::newRow("clamped: above") << 20 << 100 << clamp << 101 << 100 << 100;
    QTest::newRow("clamped: the most integer") << 20 << 100 << clamp << high << 100 << 100;
    QTest::newRow("at the default: inside") << 1 << high << atDefault << 1 << 1 << 1;
    QTest::newRow("at the default: below") << 1 << high << atDefault << 0 << 0 << 50;
    QTest::newRow("at the default: the least integer")
        << 1 << high << atDefault << low << low << 50;
    QTest::newRow("at the default: above") << 1 << 80 << atDefault << 81 << 81 << 50;
    QTest::newRow("no range") << low << high << clamp << low << low << low;
}

void TestSettings::rangeKeepsAndGives()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(TOutside, outside);
    QFETCH(int, value);
    QFETCH(int, kept);
    QFETCH(int, given);
    const TSettingRange range{min, max, outside};
    QCOMPARE(range.Kept(value), kept);
    QCOMPARE(range.Given(range.Kept(value), 50), given);
}

// Each key with a range, at and beyond its ends: a load keeps, and a save writes,
// what its row says.
void TestSettings::rangedKeysLoadAndSaveByTheirRow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("stored");
    for (const TSettingKeyText& k : SettingKeyTexts()) {
        if (!k.Range)
            continue;
        for (const qint64 v : {qint64(k.Range->Min) - 1, qint64(k.Range->Min), qint64(k.Range->Max),
                               qint64(k.Range->Max) + 1})
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                QTest::addRow("%s=%lld", qPrintable(k.Name), v) << k.Name << v;
    }
}

void TestSettings::rangedKeysLoadAndSaveByTheirRow()
{
    QFETCH(QString, key);
    QFETCH(qint64, stored);
    const QList<TSettingKeyText> keys = SettingKeyTexts();
    const TSettingRange range =
        *std::find_if(keys.cbegin(), keys.cend(), [&](const TSettingKeyText& k) {
             return k.Name == key;
         })->Range;
    const QByteArray kept = QByteArray::number(range.Kept(int(stored)));
    TempConfig config;
    config.writeIni("[Properties]\n" + key.toUtf8() + "=" + QByteArray::number(stored) + "\n");
    LoadSettings();
    FakeWindow w;
    SaveSettings();
    TOLVO_COMPARE_SAVED_FILE(config.readIni(), SavedKeys()
                                                       .set(qPrintable(key), kept)
                                                       .set("Top", "10")
                                                       .set("Left", "20")
                                                       .set("Height", "30")
                                                       .set("Width", "40")
                                                       .linesInto("Properties", {qPrintable(key)})
                                                       .prepend("[Properties]\n") +
                                                   SavedKeys().block("Application"));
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
    config.writeIni("[Properties]\nOnAllDesktops=1\nMaximized=1\nOnTop=5\n");
    LoadSettings();
    FakeWindow w;
    ApplySettings();
    // Each state once, asked for before the window is maximized: the window
    // manager takes them with the first map, which a maximize may bring on.
    QCOMPARE(w.calls.count("ontop"), 1);
    QCOMPARE(w.calls.count("alldesktops"), 1);
    precedes(w.calls, "ontop", "maximize");
    precedes(w.calls, "alldesktops", "maximize");
    QCOMPARE(w.calls.last(), QString("maximize"));
}

void TestSettings::boundsWhereThePlatformCannotTell_data()
{
    QTest::addColumn<QByteArray>("before"); // the bounds the file held
    QTest::addColumn<TWindowState>("state");
    QTest::addColumn<bool>("tellsPlace");
    QTest::addColumn<bool>("tellsSize");
    QTest::addColumn<QByteArray>("after");

    const QByteArray stored = "Top=100\nLeft=200\nHeight=300\nWidth=400\n";
    QTest::newRow("the place untold: the file's place, the window's size")
        << stored << TWindowState::Normal << false << true
        << QByteArray("Top=100\nLeft=200\nHeight=30\nWidth=40\n");
    QTest::newRow("neither told: the file's bounds")
        << stored << TWindowState::Normal << false << false << stored;
    QTest::newRow("neither told, no bounds in the file: the defaults")
        << QByteArray() << TWindowState::Normal << false << false
        << QByteArray("Top=1\nLeft=1\nHeight=81\nWidth=321\n");
    QTest::newRow("neither told, maximized: the file's bounds")
        << stored << TWindowState::Maximized << false << false << stored;
    QTest::newRow("both told: the window's")
        << stored << TWindowState::Normal << true << true
        << QByteArray("Top=10\nLeft=20\nHeight=30\nWidth=40\n");
}

void TestSettings::boundsWhereThePlatformCannotTell()
{
    QFETCH(QByteArray, before);
    QFETCH(TWindowState, state);
    QFETCH(bool, tellsPlace);
    QFETCH(bool, tellsSize);
    QFETCH(QByteArray, after);
    TempConfig config;
    config.writeIni("[Properties]\n" + before);
    LoadSettings();
    FakeWindow w;
    w.state = state, w.tellsPlace = tellsPlace, w.tellsSize = tellsSize;
    SaveSettings();
    const QByteArray file = config.readIni();
    QVERIFY2(file.contains("\n" + after), file.constData());
    // Saved again, nothing moves.
    SaveSettings();
    TOLVO_COMPARE_SAVED_FILE(config.readIni(), file);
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

// What a failing comparison of saved files says.
void TestSettings::savedFileDifferenceShowsTheLine_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("said");
    const QByteArray file = "[Properties]\nTop=1\nLeft=1\n";
    QTest::newRow("the same") << file << file << QByteArray();
    QTest::newRow("a value") << QByteArray("[Properties]\nTop=2\nLeft=1\n") << file
                             << QByteArray("the saved file differs at line 2 of 3 (expected 3):\n"
                                           "   Actual: \"Top=2\\n\"\n   Expected: \"Top=1\\n\"");
    QTest::newRow("a line end") << QByteArray("[Properties]\r\nTop=1\r\nLeft=1\r\n") << file
                                << QByteArray(
                                       "the saved file differs at line 1 of 3 (expected 3):\n"
                                       "   Actual: \"[Properties]\\r\\n\"\n"
                                       "   Expected: \"[Properties]\\n\"");
    QTest::newRow("a line short") << QByteArray("[Properties]\nTop=1\n") << file
                                  << QByteArray(
                                         "the saved file differs at line 3 of 2 (expected 3):\n"
                                         "   Actual: (the end of the file)\n"
                                         "   Expected: \"Left=1\\n\"");
    QTest::newRow("no last line end")
        << QByteArray("[Properties]\nTop=1\nLeft=1") << file
        << QByteArray("the saved file differs at line 3 of 3 (expected 3):\n"
                      "   Actual: \"Left=1\"\n"
                      "   Expected: \"Left=1\\n\"");
    QTest::newRow("a byte that does not print")
        << QByteArray("[Properties]\nMainFont=Caf\xe9\n")
        << QByteArray("[Properties]\nMainFont=Cafe\n")
        << QByteArray("the saved file differs at line 2 of 2 (expected 2):\n"
                      "   Actual: \"MainFont=Caf\\xe9\\n\"\n   Expected: \"MainFont=Cafe\\n\"");
}

void TestSettings::savedFileDifferenceShowsTheLine()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, said);
    QCOMPARE(FirstDifference(actual, expected), said);
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
