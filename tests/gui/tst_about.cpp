// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs/About.h"
#include "platform/values/Colors.h"
#include "platform/widgets/Panel.h"
#include "tests/support/TestMain.h"

#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layout();
    void textsFilledOnEveryShowing();
    void onlyTheButtonTakesTheKeyboard();
    void enterCloses_data();
    void enterCloses();
    void notesSelectableNotEditable();
    void notesLook();
    void notesScrollDownOnly();
    void notesInkIsBlackWhateverTheTextColour_data();
    void notesInkIsBlackWhateverTheTextColour();
};

namespace {

// Expected sizes are written for 120 dots per inch and brought to the primary screen's value: at
// 96, 490 gives 392, and 217 gives 173.6, rounded to 174. Each number is rounded by itself, so a
// sum of scaled parts can differ by a pixel from the scaled sum.
int scaled(int pixels)
{
    return qRound(pixels * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120);
}

void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    // Activation comes back from the window system later than the call; until then focusWidget()
    // may be null and a key click would have no target.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

void TestAbout::initTestCase()
{
    SubstituteDialogFonts();
}

void TestAbout::layout()
{
    TfrmAbout about;
    showAndActivate(about);
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(scaled(490), scaled(217)));
    // Equal limits mean the user cannot resize the dialog.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.Panel1->geometry(), QRect(scaled(4), scaled(4), scaled(185), scaled(21)));
    QCOMPARE(about.Panel2->geometry(), QRect(scaled(4), scaled(28), scaled(185), scaled(21)));
    QCOMPARE(about.Button1->pos(), QPoint(scaled(408), scaled(24)));
    QCOMPARE(about.Button1->height(), scaled(25));
    QCOMPARE(about.Button1->width(), scaled(75));
    QVERIFY(about.Button1->geometry().right() < about.width());
    QCOMPARE(about.Button1->text(), QStringLiteral("OK"));
    // Docked to the bottom edge, across the full width.
    const QRect notes = about.Memo2->geometry();
    QCOMPARE(notes.height(), scaled(163));
    QCOMPARE(notes.left(), 0);
    QCOMPARE(notes.width(), about.width());
    // QRect's bottom() is top + height - 1, the last row inside, hence the - 1.
    QCOMPARE(notes.bottom(), about.height() - 1);
    for (const TPanel* panel : {about.Panel1, about.Panel2})
        QVERIFY(QFontMetrics(panel->font()).horizontalAdvance(panel->Caption()) <
                panel->width() - 4);
}

void TestAbout::textsFilledOnEveryShowing()
{
    TfrmAbout about;
    QVERIFY(about.findChildren<QWidget*>().isEmpty()); // start-up makes no controls
    about.EnsureControls();
    QCOMPARE(about.Panel1->Caption(), QString());
    QCOMPARE(about.Panel2->Caption(), QString());
    // The second pass is the real check: the captions are spoiled after the first, so they can
    // only be right again if showing the dialog fills them anew.
    for (int showing = 0; showing < 2; ++showing) {
        showAndActivate(about);
        QCOMPARE(about.Panel1->Caption(), QStringLiteral("Tolvo Clock v1.0"));
        QCOMPARE(about.Panel2->Caption(), QStringLiteral("20 October 1997"));
        about.Button1->click();
        QVERIFY(!about.isVisible());
        about.Panel1->SetCaption(QStringLiteral("x"));
        about.Panel2->SetCaption(QString());
    }
}

void TestAbout::onlyTheButtonTakesTheKeyboard()
{
    TfrmAbout about;
    showAndActivate(about);
    QCOMPARE(QApplication::focusWidget(), about.Button1);
    QVERIFY(about.Button1->isDefault());
    // With a single tab stop, Tab comes back to the same button; another control in the tab chain
    // would take the focus and fail the comparison.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), about.Button1);
    }
    QCOMPARE(about.Panel1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(about.Panel2->focusPolicy(), Qt::NoFocus);
    // Only the Tab flag is ruled out: the notes must still take focus from a click, which
    // enterCloses relies on.
    QVERIFY(!(about.Memo2->focusPolicy() & Qt::TabFocus));
}

void TestAbout::enterCloses_data()
{
    QTest::addColumn<bool>("inNotes");
    QTest::addColumn<int>("key");

    // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them as different
    // keys, so each has its row.
    QTest::newRow("Return on the button") << false << int(Qt::Key_Return);
    QTest::newRow("Enter on the button") << false << int(Qt::Key_Enter);
    QTest::newRow("Return in the notes") << true << int(Qt::Key_Return);
}

void TestAbout::enterCloses()
{
    QFETCH(bool, inNotes);
    QFETCH(int, key);

    TfrmAbout about;
    showAndActivate(about);
    const QString notes = about.Memo2->toPlainText();
    if (inNotes) {
        // The click goes to the viewport because that child widget receives a text box's mouse
        // events.
        QTest::mouseClick(about.Memo2->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(QApplication::focusWidget(), about.Memo2);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Rejected)); // closed, as the close button does
    QCOMPARE(about.Memo2->toPlainText(), notes);
}

void TestAbout::notesSelectableNotEditable()
{
    TfrmAbout about;
    showAndActivate(about);
    QPlainTextEdit* memo = about.Memo2;
    const QString notes = memo->toPlainText();
    QVERIFY(notes.contains(QLatin1String("Tolvo.ini")));
    QVERIFY(notes.contains(QLatin1String("Right-click")));

    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    // Only lengths are compared: selectedText() gives U+2029 where toPlainText() has a line feed,
    // so the strings themselves would differ.
    QCOMPARE(memo->textCursor().selectedText().size(), notes.size());
    // Everything is still selected here, so in an editable box this one key would empty the notes.
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), notes);
    QVERIFY(memo->isReadOnly());

    // Longer than the box: it scrolls.
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(memo->verticalScrollBar()->maximum() > 0);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(memo->verticalScrollBar()->value() > 0);
}

void TestAbout::notesLook()
{
    TfrmAbout about;
    about.EnsureControls();
    const QPlainTextEdit* memo = about.Memo2;
    QCOMPARE(memo->font().family(), QStringLiteral("Courier New"));
    // QFontInfo describes the font really used after matching, while font() above gives only the
    // family asked for.
    QCOMPARE(QFontInfo(memo->font()).pixelSize(), scaled(13));
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->palette().color(QPalette::Base), ToQColor(clBtnFace));
    QCOMPARE(memo->palette().color(QPalette::Text), QColor(Qt::black));
}

void TestAbout::notesScrollDownOnly()
{
    // The notes wrap at the box's width: a vertical bar, never a horizontal one.
    TfrmAbout about;
    showAndActivate(about);
    const QPlainTextEdit* memo = about.Memo2;
    QVERIFY(memo->verticalScrollBar()->isVisible());
    QVERIFY2(!memo->horizontalScrollBar()->isVisible(), "a horizontal bar under wrapped notes");
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
}

void TestAbout::notesInkIsBlackWhateverTheTextColour_data()
{
    QTest::addColumn<bool>("changedWhileOpen");
    QTest::newRow("light text colour at start") << false;
    QTest::newRow("light text colour set while open") << true;
}

void TestAbout::notesInkIsBlackWhateverTheTextColour()
{
    QFETCH(bool, changedWhileOpen);
    // A desktop whose text is light on dark: the notes keep black on the button face.
    const QPalette before = QApplication::palette();
    QPalette light = before;
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        light.setColor(role, QColor(250, 250, 250));
    struct Restore
    {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{before};
    if (!changedWhileOpen)
        QApplication::setPalette(light);
    TfrmAbout about;
    showAndActivate(about);
    if (changedWhileOpen) {
        QApplication::setPalette(light);
        // The change reaches the widgets through the event loop.
        QTRY_COMPARE(about.palette().color(QPalette::Text), light.color(QPalette::Text));
        QCoreApplication::processEvents();
    }
    const QImage notes = about.Memo2->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < notes.height(); ++y)
        for (int x = 0; x < notes.width(); ++x)
            dark += qGray(notes.pixel(x, y)) < 64;
    // Each line of the notes' glyphs leaves some pixels of full ink.
    QVERIFY2(dark > 200, qPrintable(QStringLiteral("%1 dark pixels in the notes").arg(dark)));
}

TOLVO_TEST_MAIN(TestAbout)
#include "tst_about.moc"
