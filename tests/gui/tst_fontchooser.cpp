// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/FontChooser.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

// The font chooser on its own: what it starts from, what it gives back, and the
// faces and sizes it refuses.
class TestFontChooser : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test does not run a slot ending in _data as a test. It calls it to fill the rows for the
    // slot named without the suffix, so the two names must change together.
    void startsFromTheGivenFont();
    void colourList();
    void coloursOutsideTheList_data();
    void coloursOutsideTheList();
    void typingAFaceGoesToTheFirstMatch();
    void keyboardAndTyping_data();
    void keyboardAndTyping();
    void unchangedAliasIsKept();
    void onlyExistingFaces_data();
    void onlyExistingFaces();
    void sizes_data();
    void sizes();
    void cancelGivesTheStartingFont();
    void okGivesEveryChoice();
    void stylesStartFromTheDrawnFace_data();
    void stylesStartFromTheDrawnFace();
    void sampleAsTheClockDrawsIt_data();
    void sampleAsTheClockDrawsIt();
    void fitsThisScreen_data();
    void fitsThisScreen();
    void fitsScaledScreens_data();
    void fitsScaledScreens();

private:
    // The chooser's part of that name. A missing one fails the test with its name
    // and gives a stand-in, so the test ends at its next check instead of crashing
    // the rest of the program.
    template <class T> T* part(TFontChooser& c, const char* name)
    {
        // The search goes through all descendants and needs both the object name and the type to
        // match, so a control that changes to an unrelated widget class counts as missing too.
        if (T* w = c.findChild<T*>(QLatin1String(name)))
            return w;
        // qFail only records the failure and does not leave the calling test, so this function
        // must still return something usable.
        QTest::qFail(qPrintable(QStringLiteral("the chooser has no %1").arg(QLatin1String(name))),
                     __FILE__, __LINE__);
        return new T(&c);
    }
    // click() runs the connected handlers before it returns, so the callers can check the outcome
    // at once. A test that expects a message box must set up its ModalWatcher before calling this.
    void ok(TFontChooser& c) { part<QPushButton>(c, "OkButton")->click(); }
};

namespace {

// Set in a child run: the screen it was asked for, in device pixels.
constexpr char ScreenVariable[] = "TOLVO_CHOOSER_SCREEN";

// The font most tests start from. Style and StrikeOut are left as the struct sets them, and the
// tests count on that: they expect the style "Regular" to be selected and the strikeout box to be
// clear.
TChooserFont serif20()
{
    TChooserFont f;
    f.Name = QStringLiteral("Liberation Serif");
    f.Size = 20;
    f.Color = clRed;
    f.Underline = true;
    return f;
}

} // namespace

// The list's selected entry, or a text that says there is none.
QString selectedText(const QListWidget* list)
{
    // currentItem() is null when the list has no current row. Returning a text for that case lets
    // the comparison fail with a readable message.
    const QListWidgetItem* item = list->currentItem();
    return item ? item->text() : QStringLiteral("(nothing selected)");
}

// How many of the image's pixels are of that colour.
int pixelsOf(const QImage& image, QColor color)
{
    // The comparison is exact, alpha included, so the blended pixels at the edges of smoothed
    // letters are not counted. Each match adds 1, as true converts to an integer.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

// The chooser is never shown here, so SetFont itself has to fill the controls and the sample, not
// some later show event.
void TestFontChooser::startsFromTheGivenFont()
{
    TFontChooser c;
    c.SetFont(serif20());
    QCOMPARE(part<QLineEdit>(c, "FamilyEdit")->text(), QStringLiteral("Liberation Serif"));
    QCOMPARE(selectedText(part<QListWidget>(c, "FamilyList")), QStringLiteral("Liberation Serif"));
    // The starting font names no style, so this is the chooser's own pick for the family.
    QCOMPARE(selectedText(part<QListWidget>(c, "StyleList")), QStringLiteral("Regular"));
    QCOMPARE(part<QLineEdit>(c, "SizeEdit")->text(), QStringLiteral("20"));
    QCOMPARE(selectedText(part<QListWidget>(c, "SizeList")), QStringLiteral("20"));
    QCOMPARE(part<QComboBox>(c, "ColorBox")->currentText(), QStringLiteral("Red"));
    QVERIFY(part<QCheckBox>(c, "Underline")->isChecked());
    QVERIFY(!part<QCheckBox>(c, "StrikeOut")->isChecked());
    const QLabel* sample = part<QLabel>(c, "Sample");
    QCOMPARE(sample->font().family(), QStringLiteral("Liberation Serif"));
    QVERIFY(sample->font().underline());
    QCOMPARE(sample->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// The order matters as well as the names, because other tests pick colours by index: 0 is Black
// and 12 is Blue. The starting colour is one of the sixteen, so no extra "Custom" entry may
// appear.
void TestFontChooser::colourList()
{
    TFontChooser c;
    c.SetFont(serif20());
    const QComboBox* colors = part<QComboBox>(c, "ColorBox");
    QStringList names;
    for (int i = 0; i < colors->count(); ++i)
        names << colors->itemText(i);
    QCOMPARE(names,
             QStringList({"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                          "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"}));
}

// "shown" is the text in the colour box, and "taken" is the colour that OK returns without any
// edit. Only the system colour changes on the way: it comes back as the plain colour it stood for.
void TestFontChooser::coloursOutsideTheList_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("taken");

    QTest::newRow("a system colour is shown by its value")
        << int(clBtnFace) << "Silver" << int(clSilver);
    QTest::newRow("an unnamed colour stays as it is") << 0x00123456 << "Custom" << 0x00123456;
}

void TestFontChooser::coloursOutsideTheList()
{
    QFETCH(int, color);
    QFETCH(QString, shown);
    QFETCH(int, taken);

    // The palette belongs to the whole application, so the old one is kept to be put back for the
    // tests that follow.
    const QPalette before = QGuiApplication::palette();
    QPalette p = before;
    // 0xC0 in each channel is the value of Silver in the list. The system colour row depends on
    // it: with a different button colour the chooser would have no reason to show "Silver".
    p.setColor(QPalette::Active, QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    QGuiApplication::setPalette(p);
    TFontChooser c;
    TChooserFont f = serif20();
    f.Color = color;
    c.SetFont(f);
    // Shown so that the click on OK closes an open dialog, as it does in use.
    c.show();
    QCOMPARE(part<QComboBox>(c, "ColorBox")->currentText(), shown);
    ok(c);
    QGuiApplication::setPalette(before);
    QCOMPARE(c.result(), int(QDialog::Accepted));
    QCOMPARE(c.Font().Color, taken);
}

// Typing selects the first listed face that begins with the text, whatever its case. The chooser
// starts on Liberation Serif, which also begins with "liberation s", so the test passes only if
// the selection moves up to Liberation Sans.
void TestFontChooser::typingAFaceGoesToTheFirstMatch()
{
    TFontChooser c;
    c.SetFont(serif20());
    c.show();
    QLineEdit* edit = part<QLineEdit>(c, "FamilyEdit");
    // With the old name selected, the first key replaces it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("liberation s"));
    QCOMPARE(selectedText(part<QListWidget>(c, "FamilyList")), QStringLiteral("Liberation Sans"));
    // The typed text must stay as typed. If the new selection in the list wrote its name back into
    // the field, the next key would land in a text the user did not type.
    QCOMPARE(edit->text(), QStringLiteral("liberation s"));
    QCOMPARE(part<QLabel>(c, "Sample")->font().family(), QStringLiteral("Liberation Sans"));
}

void TestFontChooser::keyboardAndTyping_data()
{
    QTest::addColumn<QString>("does"); // "key" (with Alt), "type" a face, "show again"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // the widget with the keyboard, the face, the colour

    QTest::newRow("Alt+F: the face") << "key"
                                     << "F"
                                     << "FamilyEdit";
    QTest::newRow("Alt+Y: the style") << "key"
                                      << "Y"
                                      << "StyleList";
    QTest::newRow("Alt+S: the size") << "key"
                                     << "S"
                                     << "SizeEdit";
    QTest::newRow("Alt+C: the colour") << "key"
                                       << "C"
                                       << "ColorBox";
    QTest::newRow("Alt+R: the script") << "key"
                                       << "R"
                                       << "ScriptBox";
    QTest::newRow("a face's first letters select it") << "type"
                                                      << "Liberation M"
                                                      << "Liberation Mono";
    // Only the start of a name counts for a match. An empty expected face means that the list has
    // nothing selected.
    QTest::newRow("the middle of a face selects none") << "type"
                                                       << "Mono PS"
                                                       << "";
    QTest::newRow("a face that matches none: the standard sizes") << "type"
                                                                  << "No Such Face"
                                                                  << "";
    // The same text is the input and the expected colour, and both are read as hexadecimal.
    QTest::newRow("shown again with another colour outside the 16") << "show again"
                                                                    << "0x00654321"
                                                                    << "0x00654321";
}

// One body serves three kinds of row, chosen by "does". They share the SetFont and show in the
// middle, which for "show again" is already the second time the chooser opens.
void TestFontChooser::keyboardAndTyping()
{
    QFETCH(QString, does);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    TFontChooser c;
    TChooserFont f = serif20();
    if (does == "show again") {
        f.Color = 0x00123456;
        c.SetFont(f);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QCOMPARE(part<QComboBox>(c, "ColorBox")->currentText(), QStringLiteral("Custom"));
        // This closes the first showing, so that the show() below really opens the same chooser
        // again with its old "Custom" entry still to be dealt with.
        c.reject();
        f.Color = TColor(input.toUInt(nullptr, 16));
    }
    c.SetFont(f);
    c.show();
    // Keyboard focus and Alt shortcuts work only in the active window, so being exposed is not
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(&c));

    if (does == "key") {
        // From a widget that no letter names.
        part<QPushButton>(c, "OkButton")->setFocus();
        // Focus may arrive only after some events are processed, so this keeps checking for a
        // while instead of once.
        QTRY_COMPARE(QApplication::focusWidget(), part<QPushButton>(c, "OkButton"));
        // The key goes to whichever widget has the focus, and the shortcut then moves the focus.
        // That is why focusWidget() is read again below instead of being kept from before.
        QTest::keyClick(QApplication::focusWidget(), input.at(0).toLatin1(), Qt::AltModifier);
        const QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, "no widget has the keyboard");
        QCOMPARE(focus->objectName(), expected);
    } else if (does == "type") {
        QLineEdit* edit = part<QLineEdit>(c, "FamilyEdit");
        edit->selectAll();
        QTest::keyClicks(edit, input);
        QCOMPARE(edit->text(), input);
        const QListWidgetItem* face = part<QListWidget>(c, "FamilyList")->currentItem();
        // With nothing selected this compares an empty string, which is what the rows without a
        // match expect.
        QCOMPARE(face ? face->text() : QString(), expected);
        // The sizes of the face selected; of none, the usual sizes to pick from.
        const QListWidget* sizeList = part<QListWidget>(c, "SizeList");
        QStringList sizes;
        for (int i = 0; i < sizeList->count(); ++i)
            sizes << sizeList->item(i)->text();
        // The expected sizes come from the font database, not from a fixed list, because they
        // depend on the installed face.
        QList<int> wanted = expected.isEmpty() ? QFontDatabase::standardSizes()
                                               : QFontDatabase::pointSizes(expected);
        // A known face may report no sizes. The chooser must then offer the standard ones, just as
        // it does when no face is selected.
        if (wanted.isEmpty())
            wanted = QFontDatabase::standardSizes();
        QStringList wantedText;
        for (int size : wanted)
            wantedText << QString::number(size);
        QCOMPARE(sizes, wantedText);
    } else {
        const QComboBox* colors = part<QComboBox>(c, "ColorBox");
        QCOMPARE(colors->currentText(), QStringLiteral("Custom"));
        // The sixteen named colours and one "Custom". If the entry for 0x00123456 from the first
        // showing had been kept beside the new one, there would be 18.
        QCOMPARE(colors->count(), 17);
        // The text "Custom" is the same for any unlisted colour, so the entry's data is what shows
        // that the new value replaced the old.
        QCOMPARE(colors->currentData().toUInt(), expected.toUInt(nullptr, 16));
        ok(c);
        QCOMPARE(c.result(), int(QDialog::Accepted));
        QCOMPARE(c.Font().Color, TColor(expected.toUInt(nullptr, 16)));
    }
}

// OK without an edit must return the name it was given, although the list holds only the face
// drawn for it. The same alias typed by hand is refused, as onlyExistingFaces checks, so the
// chooser has to tell an untouched name from a typed one.
void TestFontChooser::unchangedAliasIsKept()
{
    // fontconfig draws "Times New Roman" with Liberation Serif and lists only that.
    TFontChooser c;
    TChooserFont f = serif20();
    f.Name = QStringLiteral("Times New Roman");
    c.SetFont(f);
    c.show();
    QCOMPARE(part<QLineEdit>(c, "FamilyEdit")->text(), QStringLiteral("Times New Roman"));
    QCOMPARE(selectedText(part<QListWidget>(c, "FamilyList")), QStringLiteral("Liberation Serif"));
    ok(c);
    QCOMPARE(c.result(), int(QDialog::Accepted));
    QCOMPARE(c.Font().Name, QStringLiteral("Times New Roman"));
}

void TestFontChooser::onlyExistingFaces_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken"); // empty: refused

    // The name comes back in the list's spelling, not as it was typed.
    QTest::newRow("listed face, any case") << "dejavu sans"
                                           << "DejaVu Sans";
    QTest::newRow("no such face") << "No Such Face"
                                  << "";
    // While typing, a prefix is enough to select a face in the list, but OK accepts only a whole
    // name.
    QTest::newRow("a prefix of a face") << "Liberation"
                                        << "";
    QTest::newRow("an alias typed in") << "Times New Roman"
                                       << "";
    QTest::newRow("empty") << ""
                           << "";
}

// A refused name must leave the chooser open, its font unchanged and the cursor back in the name
// field. An accepted one closes it without a message.
void TestFontChooser::onlyExistingFaces()
{
    QFETCH(QString, typed);
    QFETCH(QString, taken);

    TFontChooser c;
    c.SetFont(serif20());
    c.show();
    QLineEdit* edit = part<QLineEdit>(c, "FamilyEdit");
    edit->selectAll();
    // The field is cleared with its own key press because the "empty" row types nothing: without
    // this, the old name would stay and be accepted.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QString message;
    // The box has to be answered from here, since the click on OK does not return while a modal
    // message is open.
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    ok(c);
    if (taken.isEmpty()) {
        QCOMPARE(watcher.seen(), 1);
        QVERIFY(message.startsWith(QLatin1String("There is no font with that name.")));
        QVERIFY(c.isVisible());
        // The refused text must not reach Font(), even while the chooser is still open.
        QCOMPARE(c.Font().Name, QStringLiteral("Liberation Serif"));
        // This asks the chooser for its own focus widget, which does not depend on its window
        // being the active one.
        QCOMPARE(c.focusWidget(), edit);
        c.reject();
        QCOMPARE(c.Font().Name, QStringLiteral("Liberation Serif"));
    } else {
        QCOMPARE(watcher.seen(), 0);
        QVERIFY(!c.isVisible());
        QCOMPARE(c.Font().Name, taken);
    }
}

void TestFontChooser::sizes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("taken"); // 0: refused

    QTest::newRow("listed") << "36" << 36;
    QTest::newRow("unlisted") << "13" << 13;
    QTest::newRow("smallest") << "1" << 1;
    QTest::newRow("no upper limit") << "5000" << 5000;
    // 2147483647 is the highest value a 32-bit int holds, so the text must be converted without
    // overflow.
    QTest::newRow("largest integer") << "2147483647" << 2147483647;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    // The field drops "-" and "x" as they are typed, which leaves "3".
    QTest::newRow("signs and letters cannot be typed") << "-x3" << 3;
}

void TestFontChooser::sizes()
{
    QFETCH(QString, typed);
    QFETCH(int, taken);

    TFontChooser c;
    c.SetFont(serif20());
    c.show();
    QLineEdit* edit = part<QLineEdit>(c, "SizeEdit");
    edit->selectAll();
    // As with the faces, the "empty" row needs the old size removed before it types nothing.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    ModalWatcher<QMessageBox> watcher([](QMessageBox* box) { box->accept(); });
    ok(c);
    // 0 can stand for "refused" because it is never a valid size. The font must then still have
    // the 20 it started with.
    if (taken == 0) {
        QCOMPARE(watcher.seen(), 1);
        QVERIFY(c.isVisible());
        QCOMPARE(c.Font().Size, 20);
    } else {
        QCOMPARE(watcher.seen(), 0);
        QVERIFY(!c.isVisible());
        QCOMPARE(c.Font().Size, taken);
    }
}

void TestFontChooser::cancelGivesTheStartingFont()
{
    TFontChooser c;
    const TChooserFont start = serif20();
    c.SetFont(start);
    // Execute() blocks until the chooser closes, so the edits are made from this callback while it
    // is open. Size, strikeout, underline and colour are set to values that differ from the
    // starting font, so any that leaked through would show in the comparisons.
    ModalWatcher<TFontChooser> watcher([this](TFontChooser* chooser) {
        part<QListWidget>(*chooser, "FamilyList")->setCurrentRow(0);
        part<QListWidget>(*chooser, "StyleList")->setCurrentRow(0);
        part<QLineEdit>(*chooser, "SizeEdit")->setText(QStringLiteral("9"));
        part<QCheckBox>(*chooser, "StrikeOut")->setChecked(true);
        part<QCheckBox>(*chooser, "Underline")->setChecked(false);
        part<QComboBox>(*chooser, "ColorBox")->setCurrentIndex(0);
        part<QPushButton>(*chooser, "CancelButton")->click();
    });
    QVERIFY(!c.Execute());
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(c.Font().Name, start.Name);
    QCOMPARE(c.Font().Style, start.Style);
    QCOMPARE(c.Font().Size, start.Size);
    QCOMPARE(c.Font().Color, start.Color);
    QCOMPARE(c.Font().Underline, start.Underline);
    QCOMPARE(c.Font().StrikeOut, start.StrikeOut);

    // The next run starts from that font again, not from the cancelled edits.
    QString size;
    // Starts as true, the opposite of what is expected, so the last check cannot pass unless the
    // callback has read the box.
    bool strikeOut = true;
    ModalWatcher<TFontChooser> again([&](TFontChooser* chooser) {
        size = part<QLineEdit>(*chooser, "SizeEdit")->text();
        strikeOut = part<QCheckBox>(*chooser, "StrikeOut")->isChecked();
        chooser->reject();
    });
    QVERIFY(!c.Execute());
    QCOMPARE(again.seen(), 1);
    QCOMPARE(size, QStringLiteral("20"));
    QVERIFY(!strikeOut);
}

// Each choice is made in a list or a box while Execute() runs, then read back from Font().
// Underline is not touched, so it also shows that a setting left alone survives OK.
void TestFontChooser::okGivesEveryChoice()
{
    TFontChooser c;
    c.SetFont(serif20());
    QString familyEdit, sizeEdit;
    bool sampleBold = false;
    ModalWatcher<TFontChooser> watcher([&](TFontChooser* chooser) {
        auto* families = part<QListWidget>(*chooser, "FamilyList");
        // value(0) gives null when the face is not listed, where indexing an empty list would be
        // an error. The comparisons after Execute() then report the missing face.
        families->setCurrentItem(families->findItems("DejaVu Sans", Qt::MatchExactly).value(0));
        // Unlike typing, a pick in the list must write the name into the field. It is read here,
        // before the chooser closes.
        familyEdit = part<QLineEdit>(*chooser, "FamilyEdit")->text();
        auto* styles = part<QListWidget>(*chooser, "StyleList");
        // The style is picked after the family because a change of family refills the style list,
        // and a style picked earlier would be lost.
        styles->setCurrentItem(styles->findItems("Bold", Qt::MatchExactly).value(0));
        auto* sizes = part<QListWidget>(*chooser, "SizeList");
        sizes->setCurrentItem(sizes->findItems("48", Qt::MatchExactly).value(0));
        sizeEdit = part<QLineEdit>(*chooser, "SizeEdit")->text();
        part<QCheckBox>(*chooser, "StrikeOut")->setChecked(true);
        // Index 12 is Blue in the order that colourList checks.
        part<QComboBox>(*chooser, "ColorBox")->setCurrentIndex(12);
        // The sample must follow the style at once, so it is read before OK is clicked.
        sampleBold = part<QLabel>(*chooser, "Sample")->font().bold();
        part<QPushButton>(*chooser, "OkButton")->click();
    });
    QVERIFY(c.Execute());
    QCOMPARE(watcher.seen(), 1);
    QCOMPARE(familyEdit, QStringLiteral("DejaVu Sans"));
    QCOMPARE(sizeEdit, QStringLiteral("48"));
    QVERIFY(sampleBold);
    QCOMPARE(c.Font().Name, QStringLiteral("DejaVu Sans"));
    QCOMPARE(c.Font().Style, QStringLiteral("Bold"));
    QCOMPARE(c.Font().Size, 48);
    QCOMPARE(c.Font().Color, clBlue);
    QVERIFY(c.Font().StrikeOut);
    QVERIFY(c.Font().Underline);
}

void TestFontChooser::stylesStartFromTheDrawnFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("styles"); // as listed; the first is the one the clock draws

    // The whole order is compared, not only the first entry. The plain style is called "Book" here
    // and "Regular" in the Liberation families, so the chooser cannot find it by one fixed name.
    QTest::newRow("DejaVu Sans") << "DejaVu Sans"
                                 << QStringList{"Book",
                                                "ExtraLight",
                                                "Oblique",
                                                "Bold",
                                                "Bold Oblique",
                                                "Condensed",
                                                "Condensed Oblique",
                                                "Condensed Bold",
                                                "Condensed Bold Oblique"};
    QTest::newRow("DejaVu Serif") << "DejaVu Serif"
                                  << QStringList{"Book",           "Italic",
                                                 "Bold",           "Bold Italic",
                                                 "Condensed",      "Condensed Italic",
                                                 "Condensed Bold", "Condensed Bold Italic"};
    QTest::newRow("Liberation Serif")
        << "Liberation Serif" << QStringList{"Regular", "Italic", "Bold", "Bold Italic"};
    QTest::newRow("Liberation Sans")
        << "Liberation Sans" << QStringList{"Regular", "Italic", "Bold", "Bold Italic"};
}

// Each family is reached in two ways, by SetFont and by a pick in the list, and both must give the
// same styles with the first one selected.
void TestFontChooser::stylesStartFromTheDrawnFace()
{
    QFETCH(QString, family);
    QFETCH(QStringList, styles);

    const auto listed = [](const QListWidget* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    };
    TFontChooser c;
    // Fetched once and used throughout, so the chooser must refill this same widget when the
    // family changes.
    const QListWidget* list = part<QListWidget>(c, "StyleList");

    // Opened on the family, as the Options dialog opens it: no style named.
    TChooserFont f = serif20();
    f.Name = family;
    c.SetFont(f);
    QCOMPARE(listed(list), styles);
    // Checked before the item is used, because currentItem() is null when no style is selected.
    QVERIFY(list->currentItem());
    QCOMPARE(list->currentItem()->text(), styles.first());
    QCOMPARE(part<QLineEdit>(c, "StyleEdit")->text(), styles.first());
    QCOMPARE(part<QLabel>(c, "Sample")->font().styleName(), styles.first());

    // Picked from the list after a family whose plain style has another name.
    f.Name = QStringLiteral("Liberation Mono");
    c.SetFont(f);
    c.show();
    auto* families = part<QListWidget>(c, "FamilyList");
    families->setCurrentItem(families->findItems(family, Qt::MatchExactly).value(0));
    QCOMPARE(listed(list), styles);
    QVERIFY(list->currentItem());
    QCOMPARE(list->currentItem()->text(), styles.first());
}

void TestFontChooser::sampleAsTheClockDrawsIt_data()
{
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("background");
    QTest::addColumn<QColor>("textSeen");
    QTest::addColumn<QColor>("backgroundSeen");

    QTest::newRow("white on blue")
        << int(clWhite) << int(clBlue) << QColor(Qt::white) << QColor(Qt::blue);
    QTest::newRow("navy on yellow")
        << int(clNavy) << int(clYellow) << QColor(0, 0, 128) << QColor(Qt::yellow);
    // System colour 24, the tooltips' background, as the palette has it.
    QTest::newRow("on a system colour, resolved")
        << int(clBlack) << int(SystemColor(24)) << QColor(Qt::black) << QColor(0xFF, 0xFF, 0xE1);
}

void TestFontChooser::sampleAsTheClockDrawsIt()
{
    QFETCH(int, text);
    QFETCH(int, background);
    QFETCH(QColor, textSeen);
    QFETCH(QColor, backgroundSeen);

    const QPalette before = QGuiApplication::palette();
    QPalette p = before;
    // Gives the tooltip background a known value, so that the system colour row has a fixed result
    // whatever the desktop's theme.
    p.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    QGuiApplication::setPalette(p);
    TFontChooser c;
    TChooserFont f = serif20();
    f.Color = text;
    // Without the underline, the pixels counted at the end come from the letters alone.
    f.Underline = false;
    c.SetSampleBackground(background);
    c.SetFont(f);
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    // grab() draws the label into an image of its own, so what lies over the window on the screen
    // does not matter.
    const QImage sample = part<QLabel>(c, "Sample")->grab().toImage();
    QGuiApplication::setPalette(before);
    // Two opposite corners, each one pixel in from the edge, show that the background fills the
    // whole label and not just the area behind the text.
    QCOMPARE(sample.pixelColor(1, 1), backgroundSeen);
    QCOMPARE(sample.pixelColor(sample.width() - 2, sample.height() - 2), backgroundSeen);
    // The letters' stems are drawn in the text colour itself.
    QVERIFY(pixelsOf(sample, textSeen) > 20);
}

void TestFontChooser::fitsThisScreen_data()
{
    QTest::addColumn<QString>("over"); // where the window the chooser belongs to stands

    QTest::newRow("no window") << "";
    QTest::newRow("a window in the middle") << "middle";
    QTest::newRow("a window in the bottom right corner") << "corner";
}

// Runs on the real screen as a normal test, and again on made-up screens when fitsScaledScreens
// starts it in a child process.
void TestFontChooser::fitsThisScreen()
{
    QFETCH(QString, over);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // In a child run, make sure the requested screen is really in use, or the test would pass on
    // the wrong one. The logical size is whole numbers, so it is scaled back and rounded: 1280x800
    // at 1.5 is 853x533, which gives 1279.5x799.5 and rounds to 1280x800.
    if (qEnvironmentVariableIsSet(ScreenVariable))
        QCOMPARE(QString::fromLatin1("%1x%2")
                     .arg(qRound(screen->geometry().width() * screen->devicePixelRatio()))
                     .arg(qRound(screen->geometry().height() * screen->devicePixelRatio())),
                 qEnvironmentVariable(ScreenVariable));
    const QRect area = screen->availableGeometry();

    QWidget window;
    window.resize(200, 100);
    // Half of the window's 200x100 is taken off, so that its middle and not its corner lies at the
    // centre.
    if (over == QLatin1String("middle"))
        window.move(area.center() - QPoint(100, 50));
    else if (over == QLatin1String("corner"))
        window.move(area.bottomRight() - QPoint(200, 100));
    if (!over.isEmpty()) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Declared after the window so that it is destroyed first and takes itself off its parent's
    // list. In the other order the window would try to delete a chooser that lives on the stack.
    TFontChooser c(over.isEmpty() ? nullptr : &window);
    c.SetFont(serif20());
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    // frameGeometry() includes the title bar and borders, which must be on the screen as well. The
    // message gives size, position and available area, since a failure in a child run is seen only
    // as text.
    QVERIFY2(area.contains(c.frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                                              .arg(c.frameGeometry().width())
                                                              .arg(c.frameGeometry().height())
                                                              .arg(c.frameGeometry().x())
                                                              .arg(c.frameGeometry().y())
                                                              .arg(area.width())
                                                              .arg(area.height())));

    // Every control wholly inside, none squeezed below what it needs to be used.
    for (const char* name :
         {"FamilyEdit", "FamilyList", "StyleEdit", "StyleList", "SizeEdit", "SizeList", "StrikeOut",
          "Underline", "ColorBox", "Sample", "ScriptBox", "OkButton", "CancelButton"}) {
        const QWidget* w = part<QWidget>(c, name);
        // A control's own position is relative to its direct parent, so it is mapped to the
        // chooser before the two rectangles are compared.
        const QRect inDialog(w->mapTo(&c, QPoint(0, 0)), w->size());
        QVERIFY2(w->isVisible() && c.rect().contains(inDialog), name);
        // This catches a layout that fits the screen only by squashing its controls.
        QVERIFY2(w->width() >= w->minimumSizeHint().width() &&
                     w->height() >= w->minimumSizeHint().height(),
                 name);
    }
    // The lists may scroll, but each still shows a few rows to pick from.
    for (const char* name : {"FamilyList", "StyleList", "SizeList"}) {
        const QListWidget* list = part<QListWidget>(c, name);
        QVERIFY2(list->viewport()->height() >= 3 * list->sizeHintForRow(0), name);
    }
}

// "pixels" is the size in device pixels, and the room for the chooser is that divided by the
// scale. The tightest row is 1280x800 at 2, which leaves 640x400.
void TestFontChooser::fitsScaledScreens_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("scale");

    QTest::newRow("1280x800 at 1") << QSize(1280, 800) << "1";
    QTest::newRow("1280x800 at 1.5") << QSize(1280, 800) << "1.5";
    QTest::newRow("1280x800 at 2") << QSize(1280, 800) << "2";
    QTest::newRow("1366x768 at 1.25") << QSize(1366, 768) << "1.25";
    QTest::newRow("1920x1080 at 2.5") << QSize(1920, 1080) << "2.5";
    QTest::newRow("800x600 at 1") << QSize(800, 600) << "1";
}

// Qt reads the scale once, when the application starts: each screen is a run of
// fitsThisScreen in a process of its own.
void TestFontChooser::fitsScaledScreens()
{
    QFETCH(QSize, pixels);
    QFETCH(QString, scale);

    // Removed with its contents when this goes out of scope, which is after the wait for the child
    // that reads the file.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile json(config);
    QVERIFY(json.open(QIODevice::WriteOnly));
    // The file describes one screen with a ratio of 1, so the scaling comes from QT_SCALE_FACTOR
    // alone and is not applied twice.
    json.write(QStringLiteral("{\"screens\": [{\"name\": \"S\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                              "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                   .arg(pixels.width())
                   .arg(pixels.height())
                   .toLatin1());
    // Closing writes out what is still buffered, so it has to come before the child starts and
    // reads the file.
    json.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    // Tells the child which screen to expect, and so turns on the check at the start of
    // fitsThisScreen.
    env.insert(QString::fromLatin1(ScreenVariable),
               QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height()));
    child.setProcessEnvironment(env);
    // Joins standard error to standard output, so that Qt's warnings appear in the failure text
    // along with the test's own lines.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Only the named slot runs, with all its rows. Without the argument the child would run this
    // test too and start children of its own.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fitsThisScreen")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // A crash counts as a failure as well as a non-zero exit code, and the child's output is shown
    // because it names the row and the control that failed.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
}

// The .moc file is included after this because the class with Q_OBJECT is defined in this source
// file and not in a header, so its generated code must be compiled here, where the class is known.
TOLVO_TEST_MAIN(TestFontChooser)
#include "tst_fontchooser.moc"
