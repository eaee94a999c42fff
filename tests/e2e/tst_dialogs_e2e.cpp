// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

using namespace E2E;

// The Options and About dialogs of the real program, opened from its menu and
// driven with the keyboard, on an X screen with a window manager.
class TestDialogsE2E : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void optionsSizeFollowsTheScreen_data();
    void optionsSizeFollowsTheScreen();
    void reopensWhereLeft();
    void pickColourWithTheKeyboard();
    void typedPrefixesShowTheErrorBox();
    void tickAndSaveNow();
    void aboutClosesWithEnter();
};

namespace {} // namespace

void TestDialogsE2E::cleanup()
{
    setScreenDpi(96);
}

void TestDialogsE2E::optionsSizeFollowsTheScreen_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("options");
    QTest::addColumn<QSize>("about");

    QTest::newRow("96 dpi") << 96 << QSize(340, 166) << QSize(392, 174);
    // The layout's sizes at that density, rounded once.
    QTest::newRow("120 dpi") << 120 << QSize(425, 207) << QSize(490, 217);
    QTest::newRow("144 dpi") << 144 << QSize(510, 248) << QSize(588, 260);
}

void TestDialogsE2E::optionsSizeFollowsTheScreen()
{
    QFETCH(int, dpi);
    QFETCH(QSize, options);
    QFETCH(QSize, about);

    setScreenDpi(dpi);
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);

    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    const Geometry g = geometry(dialog->id);
    QCOMPARE(g.client.size(), options);
    // Centred on the screen at its first showing.
    const QRect screen(QPoint(0, 0), grabScreen().size());
    QVERIFY(g.frame.left() >= 0 && g.frame.top() >= 0);
    QVERIFY2(qAbs(g.frame.center().x() - screen.center().x()) <= 2,
             qPrintable(QString::number(g.frame.center().x())));
    QVERIFY2(qAbs(g.frame.center().y() - screen.center().y()) <= 12,
             qPrintable(QString::number(g.frame.center().y())));
    // A fixed frame: the window manager offers no resizing.
    const QString allowed = run("xprop", {"-id", dialog->id, "_NET_WM_ALLOWED_ACTIONS"});
    QVERIFY(!allowed.contains("RESIZE"));
    QVERIFY(!allowed.contains("MAXIMIZE"));
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));

    const auto aboutBox = clock.openFromMenu(*main, 2, "About");
    QVERIFY(aboutBox);
    QCOMPARE(geometry(aboutBox->id).client.size(), about);
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("About"));
}

void TestDialogsE2E::reopensWhereLeft()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    // Moved by the user, through the window manager.
    run("xdotool", {"windowmove", QString::number(windowNumber(dialog->id)), "100", "120"});
    QTRY_COMPARE(geometry(dialog->id).frame.topLeft(), QPoint(100, 120));
    const QRect left = geometry(dialog->id).frame;
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));

    dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    QTRY_COMPARE(geometry(dialog->id).frame, left);
}

void TestDialogsE2E::pickColourWithTheKeyboard()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(0, 0, 255));
    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);

    // From OK, the keyboard order reaches the colour box at the third Tab.
    key("Tab");
    key("Tab");
    key("Tab");
    key("Up");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(255, 255, 0)); // Yellow
    key("Up");
    key("Up");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(255, 0, 0)); // Red
    key("Return"); // no default button: the dialog stays, and takes the next key
    key("Down");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(0, 255, 0)); // Lime
    QVERIFY(clock.findWindow("Options"));
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));
    QCOMPARE(dominantColor(panelInside(*main)), QColor(0, 255, 0));
}

void TestDialogsE2E::typedPrefixesShowTheErrorBox()
{
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=255\n");
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(255, 0, 0));
    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    key("Tab");
    key("Tab");
    key("Tab");
    key("ctrl+a");

    // Each letter but the last makes a prefix that names no colour: the error box
    // comes, OK dismisses it, and the next letter goes on into the colour box.
    for (const char* letter : {"B", "l", "u"}) {
        type(letter);
        std::optional<Window> box;
        QTRY_VERIFY((box = clock.errorBox(*main)).has_value());
        QTRY_VERIFY(isActiveWindow(*box));
        QCOMPARE(dominantColor(panelInside(*main)), QColor(255, 0, 0));
        key("Return");
        QTRY_VERIFY(!clock.errorBox(*main));
        QTRY_VERIFY(isActiveWindow(*dialog));
    }
    type("e");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(0, 0, 255));
    // Escape closes the dialog only when no error box stands in front of it.
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));
    QVERIFY(!clock.errorBox(*main));
}

void TestDialogsE2E::tickAndSaveNow()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);

    key("Tab");   // "Save Settings On Exit"
    key("space"); // ticked
    key("Tab");   // "Save Settings Now"
    key("space");
    // A save replaces the file whole: once there is one, every key is in it.
    QTRY_VERIFY(config.iniExists());
    const QByteArray saved = config.readIni();
    QVERIFY2(saved.contains("\nSaveOnExit=0"), saved.constData()); // the value from opening
    QVERIFY(saved.contains("\nMainColor=16711680"));
    QVERIFY(clock.findWindow("Options"));

    clickCloseButton(dialog->id); // closing, by any way, takes the ticked box
    QTRY_VERIFY(!clock.findWindow("Options"));
    config.writeIni("");
    const auto menu = clock.openMenu(*main, geometry(main->id).client.center() + QPoint(-80, 0));
    QVERIFY(menu);
    QVERIFY(pressInMenu(*menu, "Up")); // Exit
    key("Return");
    QVERIFY(clock.waitForExit());
    QVERIFY(config.readIni().contains("\nSaveOnExit=1"));
}

void TestDialogsE2E::aboutClosesWithEnter()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    const auto about = clock.openFromMenu(*main, 2, "About");
    QVERIFY(about);
    key("Return");
    QTRY_VERIFY(!clock.findWindow("About"));
    QVERIFY(clock.isRunning());
    QVERIFY(!config.iniExists());
}

QTEST_MAIN(TestDialogsE2E)
#include "tst_dialogs_e2e.moc"
