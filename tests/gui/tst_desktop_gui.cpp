// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Before the program's headers: its macro Application clashes with QAccessible's enum.
#include <QAccessible>

#include "app/Main.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QMenu>
#include <QScreen>

// The clock window on a desktop of two screens (the primary on the left): where a
// stored place opens, the keyboard's way to the menu, and what a screen reader
// finds on the panel.
class TestDesktopGui : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void placeAtFirstShow_data();
    void placeAtFirstShow();
    void recoveredPlaceIsSavedOnlyBySave();
    void keyboardOpensMenu_data();
    void keyboardOpensMenu();
    void escapeClosesMenu();
    void panelAccessible();
};

namespace {

const QDateTime Start(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC);

// Ends in a newline with the section still open, so a caller can add further keys to [Properties],
// as recoveredPlaceIsSavedOnlyBySave does.
QByteArray boundsIni(int left, int top, int width, int height)
{
    return QStringLiteral("[Properties]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .toLatin1();
}

} // namespace

void TestDesktopGui::initTestCase()
{
    // The rows below count on this layout, so no test runs if the desktop differs. They treat x
    // 1824 as past the second screen's right edge and y 600 as below it.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
}

void TestDesktopGui::init()
{
    // This global outlives each window; it is cleared here so that every row's new window starts
    // with it unset.
    FirstActivationDone = false;
}

void TestDesktopGui::placeAtFirstShow_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QPoint>("opensAt");
    // Integer division: 703 / 2 is 351 and 687 / 2 is 343, for a window of 321 by 81 on the
    // primary screen.
    const QPoint centred((1024 - 321) / 2, (768 - 81) / 2);
    QTest::newRow("on the primary") << QRect(40, 30, 321, 81) << QPoint(40, 30);
    QTest::newRow("on the second screen") << QRect(1300, 200, 321, 81) << QPoint(1300, 200);
    // Only the 24 columns from 1800 to 1823 are on the screen, yet that is enough for the place to
    // be kept. The next row starts at 1824, where no column is left, and is centred.
    QTest::newRow("mostly right of the second screen")
        << QRect(1800, 10, 321, 81) << QPoint(1800, 10);
    QTest::newRow("right of the second screen") << QRect(1824, 10, 321, 81) << centred;
    QTest::newRow("below the second screen") << QRect(1300, 600, 321, 81) << centred;
    QTest::newRow("far off") << QRect(-30000, 40000, 321, 81) << centred;
    // Only the place is replaced: the size of 700 by 300 stays, which centres at 162, 234.
    QTest::newRow("off, larger size kept")
        << QRect(5000, 0, 700, 300) << QPoint((1024 - 700) / 2, (768 - 300) / 2);
}

void TestDesktopGui::placeAtFirstShow()
{
    QFETCH(QRect, stored);
    QFETCH(QPoint, opensAt);
    TempConfig config;
    config.writeIni(boundsIni(stored.left(), stored.top(), stored.width(), stored.height()));
    FakeTimeSource time(Start);
    TfrmMain main;
    QCOMPARE(main.frameGeometry().topLeft(), stored.topLeft()); // created where stored
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_COMPARE(main.frameGeometry(), QRect(opensAt, stored.size()));
    // The settings record still holds the stored place.
    QCOMPARE(Settings.Left, stored.left());
    QCOMPARE(Settings.Top, stored.top());
}

// Follows a recovered place through to the file: the window is moved on showing, the file stays as
// it was byte for byte, and closing with SaveOnExit=1 writes the new place.
void TestDesktopGui::recoveredPlaceIsSavedOnlyBySave()
{
    TempConfig config;
    const QByteArray stored = boundsIni(3000, 100, 321, 81) + "SaveOnExit=1\n";
    config.writeIni(stored);
    FakeTimeSource time(Start);
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_COMPARE(main.frameGeometry().topLeft(), QPoint((1024 - 321) / 2, (768 - 81) / 2));
    QCOMPARE(config.readIni(), stored);
    main.close();
    const QByteArray saved = config.readIni();
    // The newlines on both sides make each match a whole line, so Left=3510 would not pass for
    // Left=351. On failure the file's text is printed.
    QVERIFY2(saved.contains("\nLeft=351\n") && saved.contains("\nTop=343\n"), saved.constData());
    QVERIFY2(saved.contains("\nWidth=321\n") && saved.contains("\nHeight=81\n"), saved.constData());
}

// One combination that opens the menu and three near misses: without Shift, with Ctrl added, and
// another function key with Shift.
void TestDesktopGui::keyboardOpensMenu_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << true;
    QTest::newRow("F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers() << false;
    QTest::newRow("Ctrl+Shift+F10")
        << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
        << false;
    QTest::newRow("Shift+F9") << int(Qt::Key_F9) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                              << false;
}

void TestDesktopGui::keyboardOpensMenu()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opens);
    TempConfig config;
    // Puts the panel's centre well inside the primary screen, since Qt moves a menu that would run
    // off the edge and the position check would then fail.
    config.writeIni(boundsIni(100, 100, 400, 150));
    FakeTimeSource time(Start);
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Keys go to the focused panel and on to the window.
    QTest::keyClick(main.Panel1, Qt::Key(key), modifiers);
    // No waiting here: the menu has to be open by the time keyClick returns.
    QCOMPARE(main.PopupMenu1->isVisible(), opens);
    if (!opens)
        return;
    const QPoint centre = main.Panel1->mapToGlobal(main.Panel1->rect().center());
    QCOMPARE(main.PopupMenu1->pos(), centre);
    main.PopupMenu1->close();
}

void TestDesktopGui::escapeClosesMenu()
{
    TempConfig config;
    FakeTimeSource time(Start);
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTest::keyClick(&main, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(main.PopupMenu1->isVisible());
    QTest::keyClick(main.PopupMenu1, Qt::Key_Escape);
    QTRY_VERIFY(!main.PopupMenu1->isVisible());
    // Escape must end the menu only, and not close the clock window with it.
    QVERIFY(main.isVisible());
}

void TestDesktopGui::panelAccessible()
{
    TempConfig config;
    FakeTimeSource time(Start);
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    time.advance(1000);
    QCOMPARE(main.Panel1->Caption(), QStringLiteral("2:05:10 pm"));

    // A screen reader walks down from the window to the panel.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&main);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tolvo Clock"));
    QAccessibleInterface* panel = nullptr;
    // The panel is looked for by its object, so its place among the children does not matter. If
    // it is missing, the pointer stays null and the check after the loop ends the test before it
    // is used.
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->object() == main.Panel1)
            panel = window->child(i);
    QVERIFY(panel);
    QCOMPARE(panel->role(), QAccessible::StaticText);
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Tolvo Clock"));
    QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("2:05:10 pm"));
    QCOMPARE(panel->text(QAccessible::Value), QStringLiteral("2:05:10 pm"));
    QVERIFY(panel->state().focusable);

    // Each request reads the panel as it is now.
    time.advance(1000);
    // The same interface pointer as before the tick is asked again: the time has moved on while
    // the name stays fixed.
    QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("2:05:11 pm"));
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Tolvo Clock"));
    // Nothing is pushed into the widget's own description: setting it each second
    // would send a change event, and a screen reader would announce every tick.
    QVERIFY(main.Panel1->accessibleDescription().isEmpty());
}

TOLVO_TEST_MAIN(TestDesktopGui)
#include "tst_desktop_gui.moc"
