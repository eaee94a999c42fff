// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/Options.h"
#include "platform/values/Colors.h"
#include "platform/widgets/FontChooser.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/gui/OptionsFixture.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

// The Options dialog against the real clock window, on a fresh configuration.
class TestOptions : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, while init() and cleanup() run around each test and around
    // each row of a table-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void opensWithDefaults();
    void activationFillsWithoutChanging_data();
    void activationFillsWithoutChanging();
    void upThreeTimesFromBlueIsRed();
    void pickWithTheMouse();
    void typing_data();
    void typing();
    void typedNameMakesItsItemCurrent_data();
    void typedNameMakesItsItemCurrent();
    void emptyBoxDoesNothing();
    void systemColourShownByValueNextTime_data();
    void systemColourShownByValueNextTime();
    void errorBoxGivesTheFocusBack();
    void enterPressesOnlyTheFocusedButton();
    void saveNowWritesTheValueFromActivation();
    void everyCloseTakesTheCheckBox_data();
    void everyCloseTakesTheCheckBox();
    void centredFirstThenWhereLeft();
    void controlsMadeWhenFirstNeededTheChooserForEachUse();
    void cancelledChooserTakesTheStartingFont();
    void boldChoiceTakesOnlyFaceSizeAndColour();
    void sizeBelowAPointOpensTheChooserOnTheDefault_data();
    void sizeBelowAPointOpensTheChooserOnTheDefault();

private:
    using Fixture = OptionsFixture;
    // Owned by the test object: made in init(), deleted and set to null in cleanup(), so no window
    // carries over from one row to the next.
    Fixture* f = nullptr;
    // What the application reported since init(), in order. Tests that expect silence compare it
    // with an empty list.
    QStringList errors;

    // Valid only between init() and cleanup(). The dialog's controls do not exist before its first
    // showing, so call showDialog() before reaching for one of them.
    TfrmOptions& dlg() { return f->options; }
    TPanel& panel() { return *f->main.Panel1; }
    void showDialog();
    void typeInBox(const QString& text);
    QColor panelPixel();
};

void TestOptions::initTestCase()
{
    // Done before any dialog exists, so that each one is made with the substituted fonts that
    // layout() measures.
    SubstituteDialogFonts();
}

void TestOptions::init()
{
    // Settings is global and outlives the fixture. It is reset before the fixture is built, so
    // nothing set by an earlier test can reach the new windows.
    Settings = TSettings{};
    errors.clear();
    // Errors are collected here instead of stopping the test in a message box. A wrong caption
    // leaves the lambda before the text is added, so the list comes out short as well.
    Application()->SetErrorReporter([this](const QString& caption, const QString& text) {
        QCOMPARE(caption, QStringLiteral("Tolvo Clock"));
        errors << text;
    });
    f = new Fixture;
}

void TestOptions::cleanup()
{
    // The fixture goes while the reporter is still set, so an error raised during its destruction
    // still lands in the list. The reporter is removed afterwards because it holds a pointer to
    // this object.
    delete f;
    f = nullptr;
    Application()->SetErrorReporter(nullptr);
}

void TestOptions::showDialog()
{
    dlg().show();
    dlg().activateWindow();
    // The tests look at the focus widget and send keys, which needs an active window, not just a
    // visible one. A failure here returns from this helper only; the calling test runs on, already
    // marked as failed.
    QVERIFY(QTest::qWaitForWindowActive(&dlg()));
}

void TestOptions::typeInBox(const QString& text)
{
    dlg().ComboBox1->setFocus();
    // Clearing is itself a text change, but an empty box does nothing, as emptyBoxDoesNothing()
    // checks. Each key after it is a change of its own, so a name of four letters is tried four
    // times.
    dlg().ComboBox1->lineEdit()->clear();
    QTest::keyClicks(dlg().ComboBox1, text);
}

QColor TestOptions::panelPixel()
{
    // grab() paints the panel into a picture without needing it on the screen. The point is in the
    // middle column, three pixels below the top edge, where the callers expect the plain
    // background colour.
    return panel().grab().toImage().pixelColor(panel().width() / 2, 3);
}

namespace {

int scaled(int pixels)
{
    // The design measures are for 120 pixels per inch. At 96, a width of 129 gives 103.2 and so
    // 103, and the dialog's 425 by 207 becomes 340 by 166.
    return qRound(pixels * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120);
}

} // namespace

void TestOptions::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("box"); // at 120 pixels per inch
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("widened"); // the caption does not fit the scaled box

    QTest::newRow("Button2") << "Button2" << QRect(40, 24, 129, 25) << "Clock Font" << false;
    QTest::newRow("Label1") << "Label1" << QRect(40, 72, 111, 16) << "Background Color:" << false;
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(40, 96, 129, 24) << "" << false;
    // The only row whose width is not compared exactly: at 96 pixels per inch the designed 151
    // would be 121, and the control must be wider than that.
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(242, 48, 151, 17) << "Save Settings On Exit"
                               << true;
    QTest::newRow("Button3") << "Button3" << QRect(244, 112, 153, 25) << "Save Settings Now"
                             << false;
    QTest::newRow("Button1") << "Button1" << QRect(175, 168, 75, 25) << "OK" << false;
}

void TestOptions::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, box);
    QFETCH(QString, caption);
    QFETCH(bool, widened);

    showDialog();
    QCOMPARE(dlg().windowTitle(), QStringLiteral("Options"));
    QCOMPARE(dlg().size(), QSize(scaled(425), scaled(207)));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dlg().minimumSize(), dlg().maximumSize());
    QVERIFY(!(dlg().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // QFontInfo tells which family was really found, where the font itself would only repeat the
    // one asked for.
    QCOMPARE(QFontInfo(dlg().font()).family(), QStringLiteral("Liberation Sans"));

    auto* w = dlg().findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->pos(), QPoint(scaled(box.left()), scaled(box.top())));
    QCOMPARE(w->height(), scaled(box.height()));
    // QRect::right() is left plus width minus one, so being less than the dialog's width keeps the
    // last pixel column inside, which matters most for the widened box.
    QVERIFY(w->geometry().right() < dlg().width());
    if (widened)
        QVERIFY(w->width() > scaled(box.width()));
    else
        QCOMPARE(w->width(), scaled(box.width()));
    // The combo box has no "text" property and is entered with an empty caption, so it skips the
    // checks on the text.
    if (!caption.isEmpty()) {
        QCOMPARE(w->property("text").toString(), caption);
        // Never cut: room for the caption and, beside it, a check box's box or a
        // button's frame.
        const int text = w->fontMetrics().horizontalAdvance(caption);
        const int beside = qobject_cast<QLabel*>(w) ? 0 : 10;
        QVERIFY2(w->width() >= text + beside,
                 qPrintable(QStringLiteral("%1 < %2").arg(w->width()).arg(text + beside)));
        // Push buttons are left out because a style may ask for more width than the caption and
        // frame need, while these keep their designed width.
        if (!qobject_cast<QPushButton*>(w))
            QVERIFY(w->width() >= w->sizeHint().width());
    }
}

void TestOptions::opensWithDefaults()
{
    showDialog();
    QCOMPARE(dlg().ComboBox1->currentText(), QStringLiteral("Blue"));
    // The items count from 0 at Black, which puts Red at 9, Lime at 10, Yellow at 11 and Blue at
    // 12. Other tests rely on these places.
    QCOMPARE(dlg().ComboBox1->currentIndex(), 12);
    QVERIFY(!dlg().CheckBox1->isChecked());
    QCOMPARE(QApplication::focusWidget(), dlg().Button1);

    QVERIFY(dlg().ComboBox1->isEditable());
    QCOMPARE(dlg().ComboBox1->lineEdit()->palette().color(QPalette::Base), QColor(Qt::white));
    QStringList items;
    for (int i = 0; i < dlg().ComboBox1->count(); ++i)
        items << dlg().ComboBox1->itemText(i);
    QCOMPARE(items,
             QStringList({"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                          "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"}));

    // The keyboard order, as Tab walks it.
    QStringList order;
    // Five controls take the focus, so the sixth name recorded must be the first again, which
    // shows that the order closes into a ring. Each name is noted before Tab moves on.
    for (int i = 0; i < 6; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             QStringList({"Button1", "CheckBox1", "Button3", "ComboBox1", "Button2", "Button1"}));
    QVERIFY(errors.isEmpty());
}

void TestOptions::activationFillsWithoutChanging_data()
{
    QTest::addColumn<int>("mainColor");
    QTest::addColumn<bool>("saveOnExit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    QTest::newRow("named colour") << int(clRed) << false << "Red" << 9;
    QTest::newRow("save on exit ticks the box") << int(clWhite) << true << "White" << 15;
    // A colour outside the list still shows its name, but no item is current, hence -1.
    QTest::newRow("system colour") << int(clBtnFace) << false << "BtnFace" << -1;
    // The cast is needed because the value does not fit a signed int. The full name has fifteen
    // letters, of which the box shows the first twelve.
    QTest::newRow("long name cut at twelve") << int(0x80000013u) << false << "InactiveCapt" << -1;
    // Eight hex digits, 00123456, lose the first one and show as seven.
    QTest::newRow("no name shows cut hex") << 0x00123456 << false << "0123456" << -1;
}

void TestOptions::activationFillsWithoutChanging()
{
    QFETCH(int, mainColor);
    QFETCH(bool, saveOnExit);
    QFETCH(QString, text);
    QFETCH(int, index);

    // The panel keeps another colour, so a change handler run by the filling shows.
    panel().SetColor(clGreen);
    Settings.MainColor = mainColor;
    Settings.SaveOnExit = saveOnExit;
    showDialog();
    QCOMPARE(dlg().ComboBox1->currentText(), text);
    QCOMPARE(dlg().ComboBox1->currentIndex(), index);
    QCOMPARE(dlg().CheckBox1->isChecked(), saveOnExit);
    // Lets anything queued by the filling run before the checks, so that a late change handler
    // would be caught too.
    QCoreApplication::processEvents();
    QCOMPARE(errors, QStringList());
    QCOMPARE(panel().Color(), clGreen);
    // The stored value must stay exactly as it was. For the system colour row this means the
    // system colour itself, not the plain colour it stands for at present.
    QCOMPARE(Settings.MainColor, mainColor);
}

void TestOptions::upThreeTimesFromBlueIsRed()
{
    showDialog();
    dlg().ComboBox1->setFocus();
    // From Blue at 12 the presses go to Yellow at 11, Lime at 10 and Red at 9. Each one applies
    // its colour at once, without a click on OK.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(dlg().ComboBox1, Qt::Key_Up);
    QCOMPARE(dlg().ComboBox1->currentText(), QStringLiteral("Red"));
    QCOMPARE(panel().Color(), clRed);
    QCOMPARE(Settings.MainColor, clRed);
    QCOMPARE(panelPixel(), QColor(255, 0, 0));
    dlg().Button1->click();
    QVERIFY(!dlg().isVisible());
    // Closing must not bring back the colour from before the dialog.
    QCOMPARE(panel().Color(), clRed);
    QCOMPARE(errors, QStringList());
}

void TestOptions::pickWithTheMouse()
{
    showDialog();
    dlg().ComboBox1->showPopup();
    QAbstractItemView* view = dlg().ComboBox1->view();
    // The list has to be laid out before an item's rectangle can be asked for and clicked.
    QTRY_VERIFY(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(10, 0));
    QCOMPARE(item.height(), scaled(16));
    // visualRect() is given in the viewport's coordinates, and the viewport is also the widget
    // that receives the view's mouse events.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_COMPARE(Settings.MainColor, clLime);
    QCOMPARE(panel().Color(), clLime);
    QCOMPARE(dlg().ComboBox1->currentText(), QStringLiteral("Lime"));
    QCOMPARE(errors, QStringList());
}

void TestOptions::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("reported");
    // Colours are numbers with red in the lowest byte: 255 is red, 65280 is 0x00FF00 and so lime,
    // 16711680 is 0xFF0000 and so blue.
    QTest::addColumn<int>("mainColor");
    QTest::addColumn<int>("panelColor"); // a system colour stays one on the panel
    QTest::addColumn<QColor>("pixel");

    const auto error = [](const char* text) {
        return QStringLiteral("'%1' is not a valid integer value.").arg(QLatin1String(text));
    };
    const QColor red(255, 0, 0);
    QTest::newRow("lower-case name applies once whole")
        << "lime" << QStringList{error("cll"), error("clli"), error("cllim")} << 65280 << 65280
        << QColor(0, 255, 0);
    QTest::newRow("each prefix reports, the whole name applies")
        << "Blue" << QStringList{error("clB"), error("clBl"), error("clBlu")} << 16711680
        << 16711680 << QColor(0, 0, 255);
    QTest::newRow("a prefix alone changes nothing")
        << "Blu" << QStringList{error("clB"), error("clBl"), error("clBlu")} << 255 << 255 << red;
    // The typed text is looked up with "cl" before it, so a hex number becomes "cl$FF" and fails
    // at each of its three characters.
    QTest::newRow("a number is no name")
        << "$FF" << QStringList{error("cl$"), error("cl$F"), error("cl$FF")} << 255 << 255 << red;
    // The offscreen palette's button face is 239, 239, 239.
    QTest::newRow("system colour stores its present value")
        << "btnface" << QStringList{error("clb"),    error("clbt"),    error("clbtn"),
                                    error("clbtnf"), error("clbtnfa"), error("clbtnfac")}
        << 0x00EFEFEF << int(0x8000000F) << QColor(239, 239, 239);
}

void TestOptions::typing()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, reported);
    QFETCH(int, mainColor);
    QFETCH(int, panelColor);
    QFETCH(QColor, pixel);

    // Both start on red, so the rows that expect 255 show that a failed name left settings and
    // panel alone.
    Settings.MainColor = clRed;
    panel().SetColor(clRed);
    showDialog();
    typeInBox(typed);
    QCOMPARE(errors, reported);
    QCOMPARE(Settings.MainColor, mainColor);
    // The text stays as typed: "lime" is not replaced by the list's "Lime".
    QCOMPARE(dlg().ComboBox1->currentText(), typed);
    QCOMPARE(panel().Color(), panelColor);
    QCOMPARE(panelPixel(), pixel);
}

void TestOptions::typedNameMakesItsItemCurrent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("item"); // current once typed, "" for none
    QTest::addColumn<QString>("down"); // what the Down key then gives
    const auto row = [](const char* name, const char* typed, const char* item, const char* down) {
        QTest::newRow(name) << QString::fromLatin1(typed) << QString::fromLatin1(item)
                            << QString::fromLatin1(down);
    };
    row("gray", "gray", "Gray", "Silver");
    row("upper case", "LIME", "Lime", "Yellow");
    row("the first", "black", "Black", "Maroon");
    // Not one of the list's colours: no item stands for it, and the list opens
    // at its top.
    row("system colour", "btnface", "", "Black");
}
void TestOptions::typedNameMakesItsItemCurrent()
{
    QFETCH(QString, typed);
    QFETCH(QString, item);
    QFETCH(QString, down);
    showDialog();
    QComboBox& box = *dlg().ComboBox1;
    QCOMPARE(box.currentText(), QStringLiteral("Blue"));
    typeInBox(typed);
    // Drops the errors of the unfinished prefixes, so that the last comparison covers only what
    // opening the list and the Down key cause.
    errors.clear();
    // findText() gives -1 for the empty item name, since no item is empty, and that is also the
    // index of a box without a current item.
    QCOMPARE(box.currentIndex(), box.findText(item));
    QCOMPARE(box.currentText(), typed);
    // Making the item current must not move the cursor from the end of the typed text, or the next
    // key would land in the wrong place.
    QCOMPARE(box.lineEdit()->cursorPosition(), int(typed.size()));
    // The opened list highlights it.
    box.showPopup();
    QTRY_VERIFY(box.view()->isVisible());
    // With no current item the index is -1 and the expected row becomes 0, the top of the list.
    QCOMPARE(box.view()->currentIndex().row(), std::max(0, box.findText(item)));
    box.hidePopup();
    QTRY_VERIFY(!box.view()->isVisible());
    QTest::keyClick(&box, Qt::Key_Down);
    // From "gray" at 7 the key leads to Silver at 8. From no item, -1, it leads to Black at 0.
    QCOMPARE(box.currentText(), down);
    QCOMPARE(Settings.MainColor, StringToColor(QStringLiteral("cl") + down));
    QCOMPARE(errors, QStringList());
}

void TestOptions::emptyBoxDoesNothing()
{
    showDialog();
    dlg().ComboBox1->setFocus();
    // Selects and deletes as a user would, through key events, rather than setting the text from
    // code.
    QTest::keyClick(dlg().ComboBox1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dlg().ComboBox1, Qt::Key_Backspace);
    QCOMPARE(dlg().ComboBox1->currentText(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(errors, QStringList());
    QCOMPARE(Settings.MainColor, clBlue);
    QCOMPARE(panel().Color(), clBlue);
}

void TestOptions::systemColourShownByValueNextTime_data()
{
    QTest::addColumn<QColor>("buttonFace");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a named colour") << QColor(0xC0, 0xC0, 0xC0) << 0x00C0C0C0 << "Silver";
    // Red is the lowest byte, so the parts 1, 2 and 3 are stored as 0x00030201. That value has no
    // name and shows as its last seven digits.
    QTest::newRow("no name") << QColor(1, 2, 3) << 0x00030201 << "0030201";
}

void TestOptions::systemColourShownByValueNextTime()
{
    QFETCH(QColor, buttonFace);
    QFETCH(int, stored);
    QFETCH(QString, shown);

    const QPalette before = QGuiApplication::palette();
    QPalette p = before;
    p.setColor(QPalette::Active, QPalette::Button, buttonFace);
    // The palette is changed before the name is typed, because the system colour is resolved to a
    // plain one when it is applied.
    QGuiApplication::setPalette(p);
    showDialog();
    typeInBox(QStringLiteral("BtnFace"));
    QCOMPARE(Settings.MainColor, stored);
    dlg().Button1->click();
    // The second showing fills the box from the settings, which hold only the resolved value by
    // now, so "BtnFace" does not return.
    showDialog();
    // The application's palette is shared by all tests. It is put back before the comparison,
    // which leaves the function if it fails; the box has been filled by then.
    QGuiApplication::setPalette(before);
    QCOMPARE(dlg().ComboBox1->currentText(), shown);
}

void TestOptions::errorBoxGivesTheFocusBack()
{
    Application()->SetErrorReporter(nullptr); // the real box this time
    Settings.MainColor = clRed;
    panel().SetColor(clRed);
    showDialog();
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButtons> buttons;
    // Must be in place before the typing, since each wrong prefix brings up a box that has to be
    // answered before the next key.
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        boxes << box->windowTitle() + u'|' + box->text();
        icons << box->icon();
        buttons << box->standardButtons();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
    });
    typeInBox(QStringLiteral("Blu"));
    QCOMPARE(boxes, QStringList({"Tolvo Clock|'clB' is not a valid integer value.",
                                 "Tolvo Clock|'clBl' is not a valid integer value.",
                                 "Tolvo Clock|'clBlu' is not a valid integer value."}));
    QCOMPARE(icons, QList<QMessageBox::Icon>(3, QMessageBox::Critical));
    QCOMPARE(buttons, QList<QMessageBox::StandardButtons>(3, QMessageBox::Ok));
    // A window manager gives the activation back to the dialog when the box goes;
    // the offscreen platform has none, so the test does it.
    dlg().activateWindow();
    QTRY_VERIFY(dlg().isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), dlg().ComboBox1);
    QCOMPARE(dlg().ComboBox1->currentText(), QStringLiteral("Blu"));
    // Typing goes on where it stopped.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    QCOMPARE(dlg().ComboBox1->currentText(), QStringLiteral("Blue"));
    QCOMPARE(Settings.MainColor, clBlue);
    // Still three: the "e" completed the name and raised no further box.
    QCOMPARE(watcher.seen(), 3);
}

void TestOptions::enterPressesOnlyTheFocusedButton()
{
    showDialog();
    dlg().ComboBox1->setFocus();
    // Return in the combo box must press no button. The dialog staying open rules out OK, and the
    // missing file rules out "Save Settings Now".
    QTest::keyClick(dlg().ComboBox1, Qt::Key_Return);
    QVERIFY(dlg().isVisible());
    QVERIFY(!f->config.iniExists());

    dlg().Button3->setFocus();
    QTest::keyClick(dlg().Button3, Qt::Key_Return);
    QVERIFY(f->config.iniExists());
    QVERIFY(dlg().isVisible());

    dlg().Button1->setFocus();
    // Key_Enter is the key on the number pad, Key_Return the main one. Between them the two
    // buttons cover both.
    QTest::keyClick(dlg().Button1, Qt::Key_Enter);
    QVERIFY(!dlg().isVisible());
}

void TestOptions::saveNowWritesTheValueFromActivation()
{
    showDialog();
    // Five pixels from the left edge and at half height, the click lands on the box itself.
    QTest::mouseClick(dlg().CheckBox1, Qt::LeftButton, {},
                      QPoint(5, dlg().CheckBox1->height() / 2));
    QVERIFY(dlg().CheckBox1->isChecked());
    dlg().Button3->click();
    QVERIFY(dlg().isVisible());
    // The tick reaches the settings only when the dialog closes, so saving now still writes 0. The
    // newline before the key ties the match to the start of a line.
    QVERIFY(f->config.readIni().contains("\nSaveOnExit=0"));
    QVERIFY(!Settings.SaveOnExit);

    dlg().Button1->click();
    QVERIFY(!dlg().isVisible());
    QVERIFY(Settings.SaveOnExit);
    // The next close of the clock saves.
    f->config.writeIni("");
    QVERIFY(f->main.close());
    QVERIFY(f->config.readIni().contains("\nSaveOnExit=1"));
}

void TestOptions::everyCloseTakesTheCheckBox_data()
{
    // 0 is a click on OK, 1 the Escape key, 2 the frame's close button; the switch in the test
    // goes by these numbers.
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("tick");

    for (bool tick : {true, false}) {
        const char* t = tick ? "ticked" : "cleared";
        QTest::addRow("OK, %s", t) << 0 << tick;
        QTest::addRow("Escape, %s", t) << 1 << tick;
        QTest::addRow("close button, %s", t) << 2 << tick;
    }
}

void TestOptions::everyCloseTakesTheCheckBox()
{
    QFETCH(int, how);
    QFETCH(bool, tick);

    // Starts from the opposite value, so the final comparison passes only if the close really took
    // the box over.
    Settings.SaveOnExit = !tick;
    showDialog();
    dlg().CheckBox1->setChecked(tick);
    // Ticking alone must change nothing yet, which ties the change to the close that follows.
    QCOMPARE(Settings.SaveOnExit, !tick);
    switch (how) {
    case 0:
        QTest::mouseClick(dlg().Button1, Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(&dlg(), Qt::Key_Escape);
        break;
    case 2:
        QVERIFY(dlg().close()); // what the frame's close button sends
        break;
    }
    QVERIFY(!dlg().isVisible());
    QCOMPARE(Settings.SaveOnExit, tick);
}

void TestOptions::centredFirstThenWhereLeft()
{
    // The clock window is up and framed, as it is when the menu opens the dialog.
    f->main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f->main));
    showDialog();
    const QRect screen = dlg().screen()->availableGeometry();
    const QRect frame = dlg().frameGeometry();
    QVERIFY(frame.left() >= 0 && frame.top() >= 0);
    // One pixel of play, because QRect::center() rounds to whole pixels when a width or height is
    // even.
    QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
    dlg().Button1->click();
    showDialog();
    // Closed where it was first placed, the dialog must come back to exactly that frame.
    QCOMPARE(dlg().frameGeometry(), frame);

    dlg().move(30, 40);
    dlg().Button1->click();
    showDialog();
    // A position chosen by the user is kept on the next showing; the dialog is not centred again.
    QCOMPARE(dlg().pos(), QPoint(30, 40));
}

void TestOptions::controlsMadeWhenFirstNeededTheChooserForEachUse()
{
    // Start-up makes the dialog alone; its first showing makes the controls, and
    // each "Clock Font" a chooser of its own, gone once it is closed.
    QVERIFY(dlg().findChildren<QWidget*>().isEmpty());
    showDialog();
    QVERIFY(dlg().findChild<QComboBox*>("ComboBox1"));
    QVERIFY(!dlg().findChild<TFontChooser*>());
    QVERIFY(!dlg().FontDialog1);
    QList<TFontChooser*> shown;
    ModalWatcher<TFontChooser> watcher([&](TFontChooser* c) {
        QCOMPARE(c->objectName(), QStringLiteral("FontDialog1"));
        QCOMPARE(dlg().FontDialog1, c);
        QCOMPARE(c->parentWidget(), &dlg());
        shown << c;
        c->reject();
    });
    for (int use = 1; use <= 2; ++use) {
        dlg().Button2->click();
        QCOMPARE(watcher.seen(), use);
        QVERIFY(!dlg().FontDialog1);
        QVERIFY(!dlg().findChild<TFontChooser*>());
    }
}

void TestOptions::cancelledChooserTakesTheStartingFont()
{
    f->main.SetPanelFontName(QStringLiteral("Liberation Serif"));
    f->main.SetPanelFontSize(20);
    // A system colour on purpose, so that the colour taken after the cancel can be told from the
    // one set here.
    f->main.SetPanelFontColor(clBtnFace);
    showDialog();
    ModalWatcher<TFontChooser> watcher([](TFontChooser* c) {
        auto* families = c->findChild<QListWidget*>("FamilyList");
        auto* size = c->findChild<QLineEdit*>("SizeEdit");
        auto* colors = c->findChild<QComboBox*>("ColorBox");
        auto* cancel = c->findChild<QPushButton*>("CancelButton");
        QVERIFY2(families && size && colors && cancel,
                 "the chooser lacks FamilyList, SizeEdit, ColorBox or CancelButton");
        // Family, size and colour are all changed before the cancel, so a choice that leaked
        // through would show in the checks below.
        families->setCurrentRow(0);
        size->setText(QStringLiteral("30"));
        colors->setCurrentIndex(9);
        cancel->click();
    });
    dlg().Button2->click();
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(Settings.MainFont, QStringLiteral("Liberation Serif"));
    QCOMPARE(Settings.MainFontSize, 20);
    // The colour is taken resolved, even after a cancel: the offscreen button face.
    QCOMPARE(Settings.MainFontColor, 0x00EFEFEF);
    QCOMPARE(f->main.PanelFontName(), QStringLiteral("Liberation Serif"));
    QCOMPARE(f->main.PanelFontSize(), 20);
    QCOMPARE(f->main.PanelFontColor(), 0x00EFEFEF);
}

void TestOptions::boldChoiceTakesOnlyFaceSizeAndColour()
{
    showDialog();
    QString chosenStyle;
    ModalWatcher<TFontChooser> watcher([&](TFontChooser* c) {
        auto* families = c->findChild<QListWidget*>("FamilyList");
        auto* styles = c->findChild<QListWidget*>("StyleList");
        auto* size = c->findChild<QLineEdit*>("SizeEdit");
        auto* underline = c->findChild<QCheckBox*>("Underline");
        auto* strikeOut = c->findChild<QCheckBox*>("StrikeOut");
        auto* colors = c->findChild<QComboBox*>("ColorBox");
        auto* ok = c->findChild<QPushButton*>("OkButton");
        QVERIFY2(families && styles && size && underline && strikeOut && colors && ok,
                 "the chooser lacks one of its lists, boxes or buttons");
        const auto dejaVu = families->findItems("DejaVu Sans", Qt::MatchExactly);
        QVERIFY2(!dejaVu.isEmpty(), "no DejaVu Sans in the chooser");
        families->setCurrentItem(dejaVu.first());
        const auto bold = styles->findItems("Bold", Qt::MatchExactly);
        QVERIFY2(!bold.isEmpty(), "no Bold style for DejaVu Sans");
        styles->setCurrentItem(bold.first());
        size->selectAll();
        QTest::keyClicks(size, "30");
        underline->setChecked(true);
        strikeOut->setChecked(true);
        colors->setCurrentIndex(9);
        ok->click();
        chosenStyle = c->Font().Style;
    });
    dlg().Button2->click();
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(chosenStyle, QStringLiteral("Bold"));
    QCOMPARE(Settings.MainFont, QStringLiteral("DejaVu Sans"));
    QCOMPARE(Settings.MainFontSize, 30);
    QCOMPARE(Settings.MainFontColor, clRed);
    const QFont font = panel().font();
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(font.pointSize(), 30);
    QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
    QCOMPARE(QFontInfo(font).style(), QFont::StyleNormal);
    QVERIFY(QFontInfo(font).weight() < QFont::DemiBold);
    QCOMPARE(panel().FontColor(), clRed);
}

void TestOptions::sizeBelowAPointOpensTheChooserOnTheDefault_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("0") << QByteArray("0");
    QTest::newRow("-20") << QByteArray("-20");
}

void TestOptions::sizeBelowAPointOpensTheChooserOnTheDefault()
{
    QFETCH(QByteArray, stored);
    // As the clock's start does it.
    f->config.writeIni("[Properties]\nMainFont=Liberation Serif\nMainFontSize=" + stored + "\n");
    LoadSettings();
    ApplySettings();
    // Both stored sizes, 0 and -20, must give 20 points. For -20 this is not just the sign
    // dropped, since 0 leads to the same size.
    QCOMPARE(panel().font().pointSize(), 20);
    QCOMPARE(f->main.PanelFontSize(), 20);
    showDialog();
    // Only the colour changed: OK takes the size the chooser opened on.
    QString opened;
    QStringList refused;
    // Catches any message box raised while the chooser is open, so that a refused size fails a
    // comparison instead of leaving the test waiting.
    ModalWatcher<QMessageBox> boxes([&](QMessageBox* box) {
        refused << box->text();
        box->accept();
    });
    ModalWatcher<TFontChooser> watcher([&](TFontChooser* c) {
        opened = c->findChild<QLineEdit*>("SizeEdit")->text();
        c->findChild<QComboBox*>("ColorBox")->setCurrentIndex(9);
        c->findChild<QPushButton*>("OkButton")->click();
        // If OK did not close the chooser, it is cancelled here so that the click on Button2 can
        // return and the checks can report what happened.
        if (c->isVisible())
            c->reject();
    });
    dlg().Button2->click();
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(opened, QStringLiteral("20"));
    QCOMPARE(refused, QStringList());
    QCOMPARE(errors, QStringList());
    QCOMPARE(Settings.MainFontSize, 20);
    QCOMPARE(Settings.MainFontColor, clRed);
    QCOMPARE(panel().font().pointSize(), 20);
    // The file keeps its value until the user saves.
    QVERIFY(f->config.readIni().contains("MainFontSize=" + stored + "\n"));
    dlg().Button3->click();
    // The line end after the number keeps longer numbers from matching, and "MainFontSize=-20"
    // does not match either. On failure the whole file is printed.
    QVERIFY2(f->config.readIni().contains("MainFontSize=20\n"), f->config.readIni());
}

TOLVO_TEST_MAIN(TestOptions)
#include "tst_options.moc"
