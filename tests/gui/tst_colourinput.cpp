// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/DialogForm.h"
#include "dialogs/Options.h"
#include "platform/values/Colors.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/gui/OptionsFixture.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

// Whatever is pasted into the colour box gives a colour or the error box, never
// a crash, and the box shows the text as it is, never as markup.
class TestColourInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pasted_data();
    void pasted();
    void errorBoxShowsPlainText_data();
    void errorBoxShowsPlainText();

private:
    using Fixture = OptionsFixture;
    Fixture* f = nullptr;
    QStringList errors;

    void showAndPaste(const QString& text);
};

void TestColourInput::initTestCase()
{
    SubstituteDialogFonts();
}

void TestColourInput::init()
{
    Settings = TSettings{};
    errors.clear();
    // With a reporter set, error texts land in this list instead of a message box. It goes in
    // before the fixture is built, and since the lambda holds this, cleanup has to take it out
    // again.
    Application()->SetErrorReporter(
        [this](const QString&, const QString& text) { errors << text; });
    f = new Fixture;
}

void TestColourInput::cleanup()
{
    delete f;
    f = nullptr;
    Application()->SetErrorReporter(nullptr);
}

// Pastes as a user does, with Ctrl+V in the box's own line edit, so the text meets the same
// limits. Selecting everything first makes the paste replace what is there; a second call in the
// same test relies on that.
void TestColourInput::showAndPaste(const QString& text)
{
    f->options.show();
    f->options.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f->options));
    QLineEdit* edit = f->options.ComboBox1->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

namespace {

// 100000 letters, a to z over and over, well past BoxLength. The part that is kept ends in g,
// since its last index, 32766, leaves 6 when divided by 26.
QString longText()
{
    QString s;
    for (int i = 0; i < 100000; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}

// The box keeps at most this many characters of what is pasted, as any line edit.
constexpr int BoxLength = 32767;

// The message quotes the text with cl put before it: Foo gives 'clFoo' is not a valid integer
// value.
QString error(const QString& shown)
{
    return "'cl" + shown + "' is not a valid integer value.";
}

} // namespace

void TestColourInput::pasted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("colour");       // -1: no colour, the error box
    QTest::addColumn<QString>("reported"); // the error, with the text as the box keeps it

    // Split in two literals because e and d are hex digits: unbroken, \x1bed would be read as one
    // escape.
    const QString control = QString::fromUtf8("\x01\x02\tR\x1b"
                                              "ed\x7f");
    // The length is given because a plain char pointer would end at the NUL and leave just Re.
    const QString nul = QString::fromUtf8("Re\0d", 4);
    const QString nonLatin = QString::fromUtf8("Красный 青 \xF0\x9F\x98\x80");
    // Half of a surrogate pair has no valid UTF-8 form, so it is built from a QChar.
    const QString surrogate = QString(QChar(0xD800)) + "Red";
    const QString markup = "<b>Red</b><img src=\"x\">&amp;";
    QTest::newRow("a colour's name") << "Fuchsia" << int(clFuchsia) << QString();
    QTest::newRow("very long text") << longText() << -1 << error(longText().left(BoxLength));
    QTest::newRow("control characters") << control << -1 << error(control);
    QTest::newRow("a NUL inside") << nul << -1 << error(nul);
    QTest::newRow("non-Latin letters") << nonLatin << -1 << error(nonLatin);
    QTest::newRow("lone surrogate") << surrogate << -1 << error(surrogate);
    QTest::newRow("$ and 20 digits") << "$12345678901234567890" << -1
                                     << "'cl$12345678901234567890' is not a valid integer value.";
    // One below the smallest 32-bit integer, -2147483648.
    QTest::newRow("below the 32-bit range")
        << "-2147483649" << -1 << "'cl-2147483649' is not a valid integer value.";
    QTest::newRow("markup") << markup << -1 << error(markup);
}

void TestColourInput::pasted()
{
    QFETCH(QString, text);
    QFETCH(int, colour);
    QFETCH(QString, reported);
    showAndPaste(text);
    // Either outcome is waited for by its own sign. Events are then run once more so that a second
    // error arriving late can still reach the list before it is compared.
    QTRY_VERIFY(colour >= 0 ? Settings.MainColor == colour : !errors.isEmpty());
    QCoreApplication::processEvents();
    if (colour >= 0) {
        QCOMPARE(errors, QStringList());
        QCOMPARE(f->main.Panel1->Color(), colour);
    } else {
        QCOMPARE(errors, QStringList{reported});
        QCOMPARE(Settings.MainColor, clBlue);
        QCOMPARE(f->main.Panel1->Color(), clBlue);
    }
    // The dialog goes on working.
    errors.clear();
    showAndPaste("Red");
    QTRY_COMPARE(Settings.MainColor, clRed);
    QCOMPARE(errors, QStringList());
}

void TestColourInput::errorBoxShowsPlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("markup")
        << "<b>Red</b><br><img src=\"x\">&amp;"
        << "'cl<b>Red</b><br><img src=\"x\">&amp;' is not a valid integer value.";
    QTest::newRow("very long text") << longText() << error(longText().left(BoxLength));
}

void TestColourInput::errorBoxShowsPlainText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // init has set a reporter; without one the error comes up as a QMessageBox.
    Application()->SetErrorReporter(nullptr);
    QString boxText, labelText;
    // Both start as RichText, the wrong answer, so that a callback that never reads them cannot
    // make the checks pass.
    Qt::TextFormat format = Qt::RichText, labelFormat = Qt::RichText;
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        boxText = box->text();
        format = box->textFormat();
        // qt_msgbox_label is the name Qt gives the label inside the box. Reading it checks what is
        // drawn as well as what the box was told; if it is not found, labelText stays empty and
        // the comparison fails.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            labelText = label->text();
            labelFormat = label->textFormat();
        }
        box->accept();
    });
    showAndPaste(text);
    QTRY_COMPARE(watcher.seen(), 1);
    QCOMPARE(boxText, message);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(labelText, message);
    QCOMPARE(labelFormat, Qt::PlainText);
    QVERIFY(f->options.isVisible());
}

TOLVO_TEST_MAIN(TestColourInput)
#include "tst_colourinput.moc"
