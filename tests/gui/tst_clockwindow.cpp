// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Before the program's headers: its macro Application clashes with QAccessible's enum.
#include <QAccessible>

#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QFontInfo>

// The clock window: a font of its own whatever the desktop's, the time a screen
// reader hears, and the clock going on behind a modal dialog.
class TestClockWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void panelFontHasNoStyleFromTheDesktop_data();
    void panelFontHasNoStyleFromTheDesktop();
    void screenReaderHearsTheTimeNow_data();
    void screenReaderHearsTheTimeNow();
    void ticksBehindAModalDialog_data();
    void ticksBehindAModalDialog();
};

namespace {

const QDateTime At140509(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC);

// A QVERIFY that fails in here returns from this helper only: the test is marked failed, but its
// caller runs on.
void showClock(TfrmMain& clock)
{
    clock.show();
    clock.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&clock));
}

// The application font for the scope, as a desktop theme sets it.
class AppFont
{
public:
    // before_ is set in the initialiser list, ahead of setFont in the body, so it holds the font
    // to go back to and not the new one.
    explicit AppFont(const QFont& font) : before_(QApplication::font())
    {
        QApplication::setFont(font);
    }
    ~AppFont() { QApplication::setFont(before_); }

private:
    QFont before_;
};

// Checks the font twice: first what was asked for, then, through QFontInfo, the face the font
// system matched to it. As in showClock, a failure leaves only this helper, so a caller that must
// stop has to look at currentTestFailed itself.
void checkPlain(const QFont& font, const QString& face, int size)
{
    QCOMPARE(font.families(), QStringList{face});
    QCOMPARE(font.pointSize(), size);
    QCOMPARE(font.weight(), QFont::Normal);
    QCOMPARE(font.style(), QFont::StyleNormal);
    QVERIFY(!font.underline());
    QVERIFY(!font.strikeOut());
    const QFontInfo drawn(font);
    QVERIFY(drawn.weight() < QFont::DemiBold);
    QCOMPARE(drawn.style(), QFont::StyleNormal);
}

} // namespace

void TestClockWindow::initTestCase()
{
    SubstituteDialogFonts();
}

// QtTest calls this before every data row as well as every test. Both globals outlive the window
// of one row, so they are put back before the next window is made.
void TestClockWindow::init()
{
    FirstActivationDone = false;
    Settings = TSettings{};
}

void TestClockWindow::panelFontHasNoStyleFromTheDesktop_data()
{
    QTest::addColumn<QFont>("desktop");
    QTest::addColumn<bool>("setBeforeStart"); // else while the clock runs

    QFont bold(QStringLiteral("DejaVu Sans"), 11);
    bold.setBold(true);
    QFont italic(QStringLiteral("DejaVu Sans"), 11);
    italic.setItalic(true);
    QFont decorated(QStringLiteral("DejaVu Sans"), 11);
    decorated.setUnderline(true);
    decorated.setStrikeOut(true);
    // A copy of bold, so this one has all the styles at once; it is also the only one with a
    // stretch, which the test looks for separately.
    QFont everything = bold;
    everything.setItalic(true);
    everything.setUnderline(true);
    everything.setStrikeOut(true);
    everything.setStretch(QFont::Condensed);

    QTest::newRow("bold") << bold << true;
    QTest::newRow("italic") << italic << true;
    QTest::newRow("underlined and struck out") << decorated << true;
    QTest::newRow("all of them") << everything << true;
    QTest::newRow("all of them, set while the clock runs") << everything << false;
}

void TestClockWindow::panelFontHasNoStyleFromTheDesktop()
{
    QFETCH(QFont, desktop);
    QFETCH(bool, setBeforeStart);

    TempConfig config;
    config.writeIni("[Properties]\nMainFont=Liberation Serif\nMainFontSize=24\n");
    FakeTimeSource time(At140509);
    // Declared ahead of the window and filled either before or after it is made. As locals are
    // destroyed in reverse order, the window goes first and the application font is restored after
    // it.
    std::optional<AppFont> theme;
    if (setBeforeStart)
        theme.emplace(desktop);
    TfrmMain clock;
    if (!setBeforeStart)
        theme.emplace(desktop);
    showClock(clock);
    checkPlain(clock.Panel1->font(), QStringLiteral("Liberation Serif"), 24);
    if (QTest::currentTestFailed())
        return;
    // AnyStretch is 0, the value of a font with no stretch set; the rows with Condensed would give
    // 75 here if the theme's value got through.
    QCOMPARE(clock.Panel1->font().stretch(), int(QFont::AnyStretch));

    // And after the Options dialog has changed face and size.
    clock.SetPanelFontName(QStringLiteral("DejaVu Serif"));
    clock.SetPanelFontSize(30);
    checkPlain(clock.Panel1->font(), QStringLiteral("DejaVu Serif"), 30);
    QCOMPARE(clock.PanelFontName(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(clock.PanelFontSize(), 30);
}

void TestClockWindow::screenReaderHearsTheTimeNow_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::newRow("shown") << false;
    QTest::newRow("minimized") << true;
}

void TestClockWindow::screenReaderHearsTheTimeNow()
{
    QFETCH(bool, minimized);

    TempConfig config;
    FakeTimeSource time(At140509);
    TfrmMain clock;
    showClock(clock);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));
    if (minimized) {
        clock.showMinimized();
        QTRY_VERIFY(clock.isMinimized());
    }
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(clock.Panel1);
    QVERIFY(panel);

    // Passes the ticks at 10, 11 and 12 seconds, then stops at 14:05:12.400. The reader's text
    // drops the fraction and gives 2:05:12 pm.
    time.advance(3000);
    time.advance(400); // between two ticks
    QCOMPARE(panel->text(QAccessible::Value), QStringLiteral("2:05:12 pm"));
    QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("2:05:12 pm"));
    // Asking does not draw: a minimized clock's caption waits until it is seen.
    QCOMPARE(clock.Panel1->Caption(),
             minimized ? QStringLiteral("2:05:09 pm") : QStringLiteral("2:05:12 pm"));
}

void TestClockWindow::ticksBehindAModalDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Options") << "Options";
    QTest::newRow("About") << "About";
}

void TestClockWindow::ticksBehindAModalDialog()
{
    QFETCH(QString, dialog);

    TempConfig config;
    // Starting at 14:05:09.500 makes each step of 1000 ms cross exactly one second boundary:
    // 10.500, 11.500, 12.500.
    FakeTimeSource time(At140509.addMSecs(500));
    TfrmMain clock;
    // Both dialogs are children of the clock but live on the stack. Declared after it, they are
    // destroyed first and leave its child list before it would delete them.
    TfrmOptions options(&clock);
    TfrmAbout about(&clock);
    showClock(clock);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    QStringList seen; // the clock's caption at each second, while the dialog is up
    // Set up before the click, since the handler is not expected back until the dialog closes. The
    // callback moves time on, collects the captions and closes the dialog, which lets the test
    // continue.
    ModalWatcher<QDialog> watcher([&](QDialog* shown) {
        QCOMPARE(QApplication::activeModalWidget(), shown);
        for (int i = 0; i < 3; ++i) {
            time.advance(1000);
            seen << clock.Panel1->Caption();
        }
        shown->close();
    });
    if (dialog == QLatin1String("Options"))
        clock.BackgroundColor1Click();
    else
        clock.Font1Click();
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(seen, QStringList({"2:05:10 pm", "2:05:11 pm", "2:05:12 pm"}));
}

TOLVO_TEST_MAIN(TestClockWindow)
#include "tst_clockwindow.moc"
