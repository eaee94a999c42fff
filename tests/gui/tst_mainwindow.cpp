// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/system/SecondTimer.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/SavedKeys.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QCloseEvent>
#include <QMenu>

// The clock window on the offscreen platform, with the clock set by the test.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultWindow();
    void firstActivationFillsTheTextOnce();
    void ticksReadTheClock();
    void localeChangeRebuildsTheFormat();
    void closing_data();
    void closing();
    void windowManagerStatesKeptWhereUntold_data();
    void windowManagerStatesKeptWhereUntold();
    void menuItemOpensItsOwnDialog_data();
    void menuItemOpensItsOwnDialog();
    void failedSaveKeepsTheWindowOpen();
    void failedCloseThrowsNothingIntoQt_data();
    void failedCloseThrowsNothingIntoQt();
    void saveWhileMaximizedAndMinimized();
    void storedMaximizedRestoresToStoredBounds();
    void closingFullScreenKeepsNormalBounds_data();
    void closingFullScreenKeepsNormalBounds();
    void extremeBoundsStillOpen_data();
    void extremeBoundsStillOpen();

private:
    // One call of the error reporter, kept so that a test can check both how many errors were
    // reported and what they said.
    struct Reported
    {
        QString caption, text;
    };
    QList<Reported> reported_;
};

namespace {

// The captions expected below are this UTC time unchanged, 14:05:09 as 2:05:09 pm, so these tests
// need UTC as the local zone. It lies on a whole second, which makes advance(1000) land exactly on
// the next one.
const QDateTime At140509(QDate(2026, 12, 20), QTime(14, 5, 9, 0), Qt::UTC);

// Activation, not showing alone, fills the caption, so tests that read the time go through here. A
// failed QVERIFY marks the test as failed but returns only from this helper; the caller runs on.
void activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The clock panel's caption, or a text that says the clock has no panel.
QString captionOf(const TfrmMain& w)
{
    const auto* panel = w.findChild<TPanel*>("Panel1");
    return panel ? panel->Caption() : QStringLiteral("(no Panel1 on the clock)");
}

} // namespace

// Runs before each test and each data row. The flag and the settings are globals that outlive a
// window, so without the reset a later window would start from what an earlier one left.
void TestMainWindow::init()
{
    FirstActivationDone = false;
    Settings = TSettings{};
    reported_.clear();
    // Errors are collected here, so a test can count them after a failed save instead of having to
    // answer a message.
    Application()->SetErrorReporter([this](const QString& caption, const QString& text) {
        reported_.append({caption, text});
    });
}

void TestMainWindow::cleanup()
{
    // The reporter captures this test object, so it is taken out again after each test, including
    // one that failed.
    Application()->SetErrorReporter(nullptr);
}

void TestMainWindow::defaultWindow()
{
    // No settings file is written here, so the colours, font and bounds checked below are the
    // built-in defaults.
    TempConfig config;
    FakeTimeSource clock(At140509);
    TfrmMain w;
    auto* panel = w.findChild<TPanel*>("Panel1");
    QVERIFY(panel);
    QCOMPARE(w.windowTitle(), QString("Tolvo Clock"));
    // The panel stays empty until the window is first activated; the time is checked after
    // activate() below.
    QCOMPARE(panel->Caption(), QString());
    QCOMPARE(panel->Color(), clBlue);
    QCOMPARE(panel->FontColor(), clWhite);
    QCOMPARE(panel->font().family(), QString("Times New Roman"));
    QCOMPARE(panel->font().pointSize(), 20);
    QVERIFY(!panel->font().bold() && !panel->font().italic() && !panel->font().underline() &&
            !panel->font().strikeOut());
    QCOMPARE(w.pos(), QPoint(1, 1));
    // The default size is that of the whole frame, not of the area inside it.
    QCOMPARE(w.frameGeometry().size(), QSize(321, 81));
    auto* timer = w.findChild<TSecondTimer*>("Timer1");
    QVERIFY2(timer, "no Timer1 on the clock");
    QVERIFY(timer->isActive());

    auto* menu = w.findChild<QMenu*>("PopupMenu1");
    QVERIFY(menu);
    QStringList items;
    // Each entry becomes its text, or "-" for a separator, followed by its object name, so one
    // comparison covers order, wording and the names by which other code finds the actions.
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? "-" : a->text()) + " " + a->objectName();
    QCOMPARE(items,
             (QStringList{"Options... BackgroundColor1", "About... Font1", "- N1", "Exit Exit1"}));

    activate(w);
    QCOMPARE(panel->Caption(), QString("2:05:09 pm"));
    QCOMPARE(panel->geometry(), w.rect());
}

void TestMainWindow::firstActivationFillsTheTextOnce()
{
    TempConfig config;
    FakeTimeSource clock(At140509);
    TfrmMain w;
    activate(w);
    auto* panel = w.findChild<TPanel*>("Panel1");
    QVERIFY2(panel, "no Panel1 on the clock");
    QCOMPARE(panel->Caption(), QString("2:05:09 pm"));
    QVERIFY(FirstActivationDone);

    // Half a second on, a dialog closes and the clock is active again: no refill.
    clock.setNow(At140509.addSecs(3600));
    // The time now stands an hour ahead, so a refill would show 3:05:09 pm. The event is sent
    // directly and handled before sendEvent returns, and the old caption must still be there.
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activation);
    QCOMPARE(panel->Caption(), QString("2:05:09 pm"));
}

void TestMainWindow::ticksReadTheClock()
{
    TempConfig config;
    // Starting 400 ms into a second shows that ticks are aligned to whole seconds and not to the
    // moment the window opened.
    FakeTimeSource clock(At140509.addMSecs(400));
    TfrmMain w;
    activate(w);
    auto* panel = w.findChild<TPanel*>("Panel1");
    QVERIFY2(panel, "no Panel1 on the clock");
    // The timer asks to be woken at 14:05:10.000, 600 ms away, not a full second after the start.
    QCOMPARE(clock.wakeDeadline(), At140509.addSecs(1).toMSecsSinceEpoch());

    // 400 + 599 is 999 ms, one short of the next second, so nothing may change yet; the single
    // millisecond after it brings the tick.
    clock.advance(599);
    QCOMPARE(panel->Caption(), QString("2:05:09 pm"));
    clock.advance(1);
    QCOMPARE(panel->Caption(), QString("2:05:10 pm"));
    clock.advance(50 * 1000);
    QCOMPARE(panel->Caption(), QString("2:06:00 pm"));

    // The clock set ahead: the next tick shows the new time, not a count of ticks.
    clock.setClock(QDateTime(At140509.date(), QTime(23, 59, 58, 900), Qt::UTC));
    // From 23:59:58.900 these 100 ms reach 23:59:59.000, the next whole second of the changed
    // clock.
    clock.advance(100);
    QCOMPARE(panel->Caption(), QString("11:59:59 pm"));
    clock.advance(1000);
    QCOMPARE(panel->Caption(), QString("12:00:00 am"));
}

void TestMainWindow::localeChangeRebuildsTheFormat()
{
    TempConfig config;
    FakeTimeSource clock(At140509);
    TfrmMain w;
    activate(w);
    auto* panel = w.findChild<TPanel*>("Panel1");
    QVERIFY2(panel, "no Panel1 on the clock");
    QCOMPARE(panel->Caption(), QString("2:05:09 pm"));

    // The variable must be set before the event is sent, because the window builds its time format
    // while handling the event.
    qputenv("LC_TIME", "de_DE.UTF-8");
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&w, &change);
    // Put back before any check, since a failed QCOMPARE returns at once and would leave the
    // German locale to later tests. The tick below still shows 24-hour time, so the format is kept
    // and not read anew at each tick.
    qputenv("LC_TIME", "");
    QCOMPARE(panel->Caption(), QString("2:05:09 pm")); // until the next tick
    clock.advance(1000);
    QCOMPARE(panel->Caption(), QString("14:05:10"));
}

void TestMainWindow::closing_data()
{
    QTest::addColumn<bool>("saveOnExit");
    QTest::newRow("saving") << true;
    QTest::newRow("not saving") << false;
}

void TestMainWindow::closing()
{
    QFETCH(bool, saveOnExit);
    TempConfig config;
    // The file holds just two keys, so a save has to keep these lines as they stand and add the
    // missing keys behind them.
    const QByteArray before =
        "[Properties]\nSaveOnExit=" + QByteArray(saveOnExit ? "1" : "0") + "\nMainColor=255\n";
    config.writeIni(before);
    FakeTimeSource clock(At140509);
    TfrmMain w;
    activate(w);
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    const QByteArray after = config.readIni();
    if (saveOnExit) {
        QVERIFY(after.startsWith(before));
        QVERIFY(after.contains("\nMainFont=Times New Roman\n"));
        QVERIFY(after.contains("\nWidth=321\n"));
        const SavedKeys saved;
        // The end of the file is compared as one run of lines, so a key out of order or an extra
        // line there fails the test.
        QVERIFY(after.endsWith("\n" + saved.linesFrom("Maximized", {"SaveOnExit"}) +
                               saved.block("Application")));
    } else {
        // Without saving, the file must stay the same byte for byte, not merely hold the same
        // values.
        QCOMPARE(after, before);
    }
    QVERIFY(reported_.isEmpty());
}

void TestMainWindow::windowManagerStatesKeptWhereUntold_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("both on") << QByteArray("OnTop=1\nOnAllDesktops=1\n")
                             << QByteArray("OnTop=1\nOnAllDesktops=1\n");
    // The keys stand in the opposite order to the row above, so this also checks that a save
    // leaves the order of existing lines alone.
    QTest::newRow("on top only") << QByteArray("OnAllDesktops=0\nOnTop=1\n")
                                 << QByteArray("OnAllDesktops=0\nOnTop=1\n");
    QTest::newRow("no keys: the defaults")
        << QByteArray() << SavedKeys().line("OnTop") + SavedKeys().line("OnAllDesktops");
}

// The offscreen platform tells nothing of a window manager: the clock asks for
// nothing it can see, and a save keeps what the file held.
void TestMainWindow::windowManagerStatesKeptWhereUntold()
{
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, saved);
    TempConfig config;
    config.writeIni("[Properties]\nSaveOnExit=1\n" + keys);
    FakeTimeSource clock(At140509);
    {
        TfrmMain w;
        activate(w);
        // An empty optional means that the state is unknown, which is different from false: a save
        // that took it for false would overwrite the stored 1.
        QCOMPARE(w.OnTop(), std::optional<bool>());
        QCOMPARE(w.OnAllDesktops(), std::optional<bool>());
        QVERIFY(w.close());
    }
    const QByteArray after = config.readIni();
    QVERIFY2(after.contains("\n" + saved), after.constData());
    QVERIFY(reported_.isEmpty());
}

void TestMainWindow::menuItemOpensItsOwnDialog_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Options...") << "BackgroundColor1" << QStringList{"frmOptions"} << false;
    QTest::newRow("About...") << "Font1" << QStringList{"frmAbout"} << false;
    QTest::newRow("Exit") << "Exit1" << QStringList{} << true;
}

// The clock with both its dialogs, as the program makes them: each item opens its
// own dialog and nothing else, and Exit opens none.
void TestMainWindow::menuItemOpensItsOwnDialog()
{
    QFETCH(QString, item);
    QFETCH(QStringList, shown);
    QFETCH(bool, closes);
    TempConfig config;
    FakeTimeSource clock(At140509);
    TfrmMain w;
    TfrmOptions options(&w);
    TfrmAbout about(&w);
    // A dialog the code under test reaches through these must be there, or the
    // program would end here instead of failing a check.
    QVERIFY(frmOptions == &options);
    QVERIFY(frmAbout == &about);
    activate(w);
    auto* action = w.findChild<QAction*>(item);
    QVERIFY2(action, qPrintable("no " + item + " in the clock's menu"));
    QStringList seen;
    ModalWatcher<QDialog> watcher([&](QDialog* d) {
        seen << d->objectName();
        d->done(QDialog::Rejected);
    });
    action->trigger();
    QCOMPARE(seen, shown);
    QCOMPARE(!w.isVisible(), closes);
    QVERIFY(!options.isVisible() && !about.isVisible());
    QVERIFY(reported_.isEmpty());
}

void TestMainWindow::failedSaveKeepsTheWindowOpen()
{
    TempConfig config;
    config.writeIni("[Properties]\nSaveOnExit=1\n");
    FakeTimeSource clock(At140509);
    TfrmMain w;
    activate(w);
    // From here the configuration folder lies below a regular file.
    const QByteArray good = qgetenv("XDG_CONFIG_HOME");
    // The variable now names the settings file itself, so no folder can be made below it. It is
    // changed after the window opened and still takes effect, as the path is worked out again for
    // the save.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.iniPath()));

    // The failed save refuses the close: the window stays visible and exactly one error is
    // reported for the attempt.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(reported_.size(), 1);
    QCOMPARE(reported_[0].caption, QString("Tolvo Clock"));
    QCOMPARE(reported_[0].text, QString("Unable to write to Tolvo.ini."));

    // The clock runs on, and every later close tries again.
    clock.advance(1000);
    QCOMPARE(captionOf(w), QString("2:05:10 pm"));
    QVERIFY(!w.close());
    QCOMPARE(reported_.size(), 2);

    // With the folder back, the same window closes without a further report. The file held only
    // SaveOnExit before, so finding ProgramName in it proves that this last save was written.
    qputenv("XDG_CONFIG_HOME", good);
    QVERIFY(w.close());
    QCOMPARE(reported_.size(), 2);
    QVERIFY(config.readIni().contains("ProgramName=Tolvo.exe"));
}

void TestMainWindow::failedCloseThrowsNothingIntoQt_data()
{
    QTest::addColumn<QString>("how");
    // The window's own event handler, called as Qt's frames call it, with no
    // catching application object between: an error must not leave it.
    QTest::newRow("close event") << "close event";
    QTest::newRow("Exit") << "Exit";
}

void TestMainWindow::failedCloseThrowsNothingIntoQt()
{
    QFETCH(QString, how);
    TempConfig config;
    config.writeIni("[Properties]\nSaveOnExit=1\n");
    FakeTimeSource clock(At140509);
    TfrmMain w;
    // Exit runs with the clock's dialogs there, as in the program.
    TfrmOptions options(&w);
    TfrmAbout about(&w);
    QVERIFY(frmOptions == &options && frmAbout == &about);
    activate(w);
    const QByteArray good = qgetenv("XDG_CONFIG_HOME");
    auto* exit = w.findChild<QAction*>("Exit1");
    QVERIFY2(exit, "no Exit1 in the clock's menu");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.iniPath()));

    QStringList opened; // a dialog opened by mistake is closed here, not waited on
    ModalWatcher<QDialog> dialogs([&](QDialog* d) {
        opened << d->objectName();
        d->done(QDialog::Rejected);
    });
    bool thrown = false;
    QCloseEvent close;
    try {
        if (how == "close event")
            static_cast<QObject&>(w).event(&close);
        else
            exit->trigger();
    } catch (...) {
        thrown = true;
    }
    qputenv("XDG_CONFIG_HOME", good);
    QVERIFY(!thrown);
    QCOMPARE(opened, QStringList());
    if (how == "close event")
        QVERIFY(!close.isAccepted());
    QVERIFY(w.isVisible());
    QCOMPARE(reported_.size(), 1);
    QCOMPARE(reported_[0].text, QString("Unable to write to Tolvo.ini."));
    clock.advance(1000);
    QCOMPARE(captionOf(w), QString("2:05:10 pm"));
}

void TestMainWindow::saveWhileMaximizedAndMinimized()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=50\nTop=60\nWidth=300\nHeight=100\n");
    FakeTimeSource clock(At140509);
    TfrmMain w;
    activate(w);

    w.showMaximized();
    // The window state may change only when later events arrive, so it is polled before saving; a
    // save made too early would still see the old state.
    QTRY_COMPARE(w.WindowState(), TWindowState::Maximized);
    SaveSettings();
    QByteArray file = config.readIni();
    // While maximized, the save must write the bounds the window returns to, not those of the
    // screen it fills.
    QVERIFY2(file.startsWith("[Properties]\nLeft=50\nTop=60\nWidth=300\nHeight=100\n"),
             file.constData());
    QVERIFY(file.contains("\nMaximized=1\n"));

    w.showMinimized();
    QTRY_COMPARE(w.WindowState(), TWindowState::Minimized);
    SaveSettings();
    // Minimizing a maximized window changes nothing in the file: Maximized stays 1 and the bounds
    // stay as they were.
    QCOMPARE(config.readIni(), file);

    w.showNormal();
    QTRY_COMPARE(w.WindowState(), TWindowState::Normal);
    QCoreApplication::processEvents(); // what the restore posted, too
    SaveSettings();
    file = config.readIni();
    QVERIFY(file.contains("\nMaximized=0\n"));
    // Restored to the bounds it was stored with, and saved as such.
    QCOMPARE(w.frameGeometry(), QRect(50, 60, 300, 100));
    QVERIFY2(file.startsWith("[Properties]\nLeft=50\nTop=60\nWidth=300\nHeight=100\n"),
             file.constData());
}

void TestMainWindow::storedMaximizedRestoresToStoredBounds()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=50\nTop=60\nWidth=300\nHeight=100\nMaximized=1\n");
    FakeTimeSource clock(At140509);
    TfrmMain w;
    // The stored state is applied while the window is constructed, before it is shown.
    QCOMPARE(w.WindowState(), TWindowState::Maximized);
    activate(w);
    // The window has never been seen at its normal size, so these bounds can come only from the
    // file.
    w.showNormal();
    QTRY_COMPARE(w.frameGeometry(), QRect(50, 60, 300, 100));
}

void TestMainWindow::closingFullScreenKeepsNormalBounds_data()
{
    QTest::addColumn<QByteArray>("maximized"); // as the file held it
    QTest::addColumn<Qt::WindowStates>("state");
    QTest::addColumn<QByteArray>("saved");
    // Full screen is no state of the file's: it keeps Maximized as it stood, unless
    // the window is maximized under it too.
    QTest::newRow("full screen") << QByteArray("0") << Qt::WindowStates(Qt::WindowFullScreen)
                                 << QByteArray("0");
    QTest::newRow("full screen, stored maximized")
        << QByteArray("1") << Qt::WindowStates(Qt::WindowFullScreen) << QByteArray("1");
    QTest::newRow("full screen over maximized")
        << QByteArray("0") << (Qt::WindowFullScreen | Qt::WindowMaximized) << QByteArray("1");
}

void TestMainWindow::closingFullScreenKeepsNormalBounds()
{
    QFETCH(QByteArray, maximized);
    QFETCH(Qt::WindowStates, state);
    QFETCH(QByteArray, saved);
    TempConfig config;
    // The save must leave these four lines untouched and in this order, since the file is later
    // compared with them as its beginning.
    const QByteArray bounds = "[Properties]\nTop=100\nLeft=100\nHeight=81\nWidth=321\n";
    config.writeIni(bounds + "SaveOnExit=1\nMaximized=" + maximized + "\n");
    FakeTimeSource clock(At140509);
    {
        TfrmMain w;
        activate(w);
        w.showNormal(); // a stored maximized window restored by the user
        QTRY_COMPARE(w.frameGeometry(), QRect(100, 100, 321, 81));
        w.setWindowState(state);
        QTRY_VERIFY(w.isFullScreen());
        // The full-screen flag can be set before the new size arrives. Waiting until the frame is
        // wider than the stored 321 makes sure that a save taking the current size by mistake
        // would be noticed.
        QTRY_VERIFY(w.frameGeometry().width() > 321);
        QVERIFY(w.close());
    }
    const QByteArray file = config.readIni();
    QVERIFY2(file.startsWith(bounds), file.constData());
    QVERIFY2(file.contains("\nMaximized=" + saved + "\n"), file.constData());
    QVERIFY(reported_.isEmpty());

    // The next start opens where the clock was before full screen.
    Settings = TSettings{};
    // Settings was reset just before, so this second window has to get its bounds and state from
    // the saved file.
    TfrmMain next;
    activate(next);
    if (saved == "1") {
        QVERIFY(next.isMaximized());
        // Maximized hides the normal bounds, so the window is restored first and then compared
        // like in the other rows.
        next.showNormal();
    }
    QTRY_COMPARE(next.frameGeometry(), QRect(100, 100, 321, 81));
}

void TestMainWindow::extremeBoundsStillOpen_data()
{
    QTest::addColumn<QByteArray>("bounds");
    QTest::addColumn<QRect>("frame");
    // The offscreen screen is 800 x 800 and frames a window with 2 pixels all round.
    // Off every screen: in the middle of it, at the size that can be drawn, which is
    // at most the screen's and at least 1 x 1 inside the frame.
    QTest::newRow("largest") << QByteArray("Left=2147483647\nTop=2147483647\n"
                                           "Width=2147483647\nHeight=2147483647\n")
                             << QRect(0, 0, 804, 804);
    // The size is raised to 1 x 1 and the frame adds 2 pixels on each side, giving 5 x 5. The
    // position centres the inner size: (800 - 1) / 2 is 399, rounded down, just as (800 - 800) / 2
    // gives 0 in the row above.
    QTest::newRow("smallest") << QByteArray("Left=-2147483648\nTop=-2147483648\n"
                                            "Width=-2147483648\nHeight=-2147483648\n")
                              << QRect(399, 399, 5, 5);
    // Left and Top are absent, so the default position 1, 1 stays, and only the zero sizes are
    // raised to 1 x 1 inside the frame.
    QTest::newRow("nothing") << QByteArray("Width=0\nHeight=0\n") << QRect(1, 1, 5, 5);
}

void TestMainWindow::extremeBoundsStillOpen()
{
    QFETCH(QByteArray, bounds);
    QFETCH(QRect, frame);
    TempConfig config;
    config.writeIni("[Properties]\n" + bounds);
    FakeTimeSource clock(At140509);
    TfrmMain w;
    activate(w);
    // The final frame may come only after the window is shown, so it is polled. The caption check
    // then shows that the clock works even at a size too small to read.
    QTRY_COMPARE(w.frameGeometry(), frame);
    QCOMPARE(captionOf(w), QString("2:05:09 pm"));
}

TOLVO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
