// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

// The dialogs as the clock window's own: where they open, the Options dialog's
// etched lines, and a colour picked from the opened list with the keyboard.
class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void centredOnTheScreenThenWhereLeft_data();
    void centredOnTheScreenThenWhereLeft();
    void hiddenDialogKeepsItsControlsNotItsNativeWindow_data();
    void hiddenDialogKeepsItsControlsNotItsNativeWindow();
    void etchedLines_data();
    void etchedLines();
    void pickFromTheOpenedListWithTheKeyboard_data();
    void pickFromTheOpenedListWithTheKeyboard();

private:
    QStringList errors_;
};

namespace {

const QDateTime At140509(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC);

int scaled(int pixels)
{
    return qRound(pixels * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120);
}

void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The clock and its two dialogs, parented to it as the program makes them.
struct Clock
{
    TempConfig config;
    FakeTimeSource time{At140509};
    TfrmMain main;
    TfrmOptions options{&main};
    TfrmAbout about{&main};

    TDialogForm& dialog(const QString& name)
    {
        return name == QLatin1String("Options") ? static_cast<TDialogForm&>(options)
                                                : static_cast<TDialogForm&>(about);
    }
};

} // namespace

void TestDialogs::initTestCase()
{
    SubstituteDialogFonts();
}

void TestDialogs::init()
{
    FirstActivationDone = false;
    Settings = TSettings{};
    errors_.clear();
    Application()->SetErrorReporter(
        [this](const QString&, const QString& text) { errors_ << text; });
}

void TestDialogs::cleanup()
{
    Application()->SetErrorReporter(nullptr);
}

void TestDialogs::centredOnTheScreenThenWhereLeft_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QPoint>("clockAt"); // where the clock window stands

    QTest::newRow("About, clock at the top left") << "About" << QPoint(1, 1);
    QTest::newRow("About, clock at the bottom right") << "About" << QPoint(700, 600);
    QTest::newRow("Options, clock at the bottom right") << "Options" << QPoint(700, 600);
}

void TestDialogs::centredOnTheScreenThenWhereLeft()
{
    QFETCH(QString, dialog);
    QFETCH(QPoint, clockAt);

    Clock c;
    c.main.SetLeft(clockAt.x());
    c.main.SetTop(clockAt.y());
    showActive(c.main);
    TDialogForm& dlg = c.dialog(dialog);
    QCOMPARE(dlg.parentWidget(), &c.main);

    // The first showing: centred on the screen, whatever the clock's place.
    showActive(dlg);
    const QRect screen = dlg.screen()->availableGeometry();
    const QRect first = dlg.frameGeometry();
    QVERIFY(first.left() >= 0 && first.top() >= 0);
    QVERIFY2(qAbs(first.center().x() - screen.center().x()) <= 1,
             qPrintable(QString::number(first.x())));
    QVERIFY2(qAbs(first.center().y() - screen.center().y()) <= 1,
             qPrintable(QString::number(first.y())));

    // Closed and opened again where it was, even after the clock has moved.
    dlg.close();
    QVERIFY(!dlg.isVisible());
    c.main.move(clockAt + QPoint(-50, -40));
    showActive(dlg);
    QCOMPARE(dlg.frameGeometry(), first);

    // Moved by the user: opened from then on where it was left.
    dlg.move(30, 40);
    const QRect left = dlg.frameGeometry();
    dlg.close();
    showActive(dlg);
    QCOMPARE(dlg.frameGeometry(), left);
    dlg.close();
}

void TestDialogs::hiddenDialogKeepsItsControlsNotItsNativeWindow_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Options") << "Options";
    QTest::newRow("About") << "About";
}

// A closed dialog gives up its native window and the picture Qt keeps of it, and
// keeps everything else: its controls, its place, its modality and its owner.
void TestDialogs::hiddenDialogKeepsItsControlsNotItsNativeWindow()
{
    QFETCH(QString, dialog);
    Clock c;
    showActive(c.main);
    TDialogForm& dlg = c.dialog(dialog);
    struct Showing
    {
        bool native = false;
        Qt::WindowModality modality = Qt::NonModal;
        QWindow* owner = nullptr;
        QPoint at;
        QPushButton* button = nullptr;
    };
    QList<Showing> showings;
    for (int showing = 1; showing <= 2; ++showing) {
        ModalWatcher<TDialogForm> user([&](TDialogForm* d) {
            QWindow* window = d->windowHandle();
            showings.append({window && window->handle(), window ? window->modality() : Qt::NonModal,
                             window ? window->transientParent() : nullptr, d->pos(),
                             d->findChild<QPushButton*>("Button1")});
            if (showing == 1)
                d->move(30, 40); // by the user
            d->done(QDialog::Rejected);
        });
        dlg.exec();
        QCOMPARE(user.seen(), 1);
        QVERIFY(!dlg.isVisible());
        QTRY_VERIFY2(!dlg.windowHandle(), "the hidden dialog's window stayed");
        QVERIFY(!dlg.backingStore());
    }
    QCOMPARE(showings.size(), 2);
    for (const Showing& s : showings) {
        QVERIFY(s.native);
        QCOMPARE(s.modality, Qt::ApplicationModal);
        QCOMPARE(s.owner, c.main.windowHandle());
    }
    QVERIFY(showings[0].button);
    QCOMPARE(showings[1].button, showings[0].button);
    QCOMPARE(showings[1].at, QPoint(30, 40));
}

void TestDialogs::etchedLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QRect>("box");    // at 120 pixels per inch
    QTest::addColumn<QString>("edge"); // where in its box the line stands

    QTest::newRow("Bevel3") << "Bevel3" << int(QFrame::VLine) << QRect(208, 8, 9, 137) << "left";
    QTest::newRow("Bevel2") << "Bevel2" << int(QFrame::HLine) << QRect(8, 144, 409, 9) << "bottom";
}

void TestDialogs::etchedLines()
{
    QFETCH(QString, name);
    QFETCH(int, shape);
    QFETCH(QRect, box);
    QFETCH(QString, edge);

    Clock c;
    showActive(c.options);
    auto* line = c.options.findChild<QFrame*>(name);
    QVERIFY(line);
    QCOMPARE(int(line->frameShape()), shape);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    const QRect g = line->geometry();
    // Two pixels thick, the length of its box, on the named edge of the box.
    const int boxLeft = scaled(box.left()), boxTop = scaled(box.top());
    const int boxBottom = scaled(box.top() + box.height());
    if (edge == QLatin1String("left")) {
        QCOMPARE(g.width(), 2);
        QCOMPARE(g.left(), boxLeft);
        QCOMPARE(g.top(), boxTop);
        QCOMPARE(g.height(), scaled(box.height()));
    } else {
        QCOMPARE(g.height(), 2);
        QCOMPARE(g.bottom() + 1, boxBottom);
        QCOMPARE(g.left(), boxLeft);
        QCOMPARE(g.width(), scaled(box.width()));
    }

    // Drawn: an etched line is two shades, dark then light, across its thickness,
    // each unlike the dialog's face beside it.
    const QImage shot = c.options.grab().toImage();
    const QPoint mid = g.center();
    const QPoint across = edge == QLatin1String("left") ? QPoint(1, 0) : QPoint(0, 1);
    const QPoint first =
        edge == QLatin1String("left") ? QPoint(g.left(), mid.y()) : QPoint(mid.x(), g.top());
    const QColor face = c.options.palette().color(QPalette::Window);
    const QColor dark = shot.pixelColor(first);
    const QColor light = shot.pixelColor(first + across);
    QVERIFY2(dark.lightness() < face.lightness(), qPrintable(dark.name() + ' ' + face.name()));
    QVERIFY2(light.lightness() > dark.lightness(), qPrintable(light.name() + ' ' + dark.name()));
    QCOMPARE(shot.pixelColor(first - across * 2), face);
    QCOMPARE(shot.pixelColor(first + across * 3), face);
}

void TestDialogs::pickFromTheOpenedListWithTheKeyboard_data()
{
    QTest::addColumn<QList<int>>("keys"); // pressed in the opened list
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("colour");

    const QList<int> down2 = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return};
    QTest::newRow("two down from Blue, Enter") << down2 << "Aqua" << int(clAqua);
    QTest::newRow("three up from Blue, Enter")
        << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter} << "Red" << int(clRed);
    QTest::newRow("Home, Enter") << QList<int>{Qt::Key_Home, Qt::Key_Return} << "Black"
                                 << int(clBlack);
    QTest::newRow("down then Escape picks nothing")
        << QList<int>{Qt::Key_Down, Qt::Key_Escape} << "Blue" << int(clBlue);
}

void TestDialogs::pickFromTheOpenedListWithTheKeyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, shown);
    QFETCH(int, colour);

    Clock c;
    showActive(c.main);
    c.main.Panel1->SetColor(clBlue);
    showActive(c.options);
    TChangeComboBox* box = c.options.ComboBox1;
    QCOMPARE(box->currentText(), QStringLiteral("Blue"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    for (int key : keys)
        QTest::keyClick(list, Qt::Key(key));
    QTRY_VERIFY(!list->isVisible());
    QTRY_COMPARE(Settings.MainColor, colour);
    QCoreApplication::processEvents();
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(c.main.Panel1->Color(), colour);
    QCOMPARE(errors_, QStringList());
    QVERIFY(c.options.isVisible());
}

TOLVO_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
