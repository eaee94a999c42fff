// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QScreen>

// The dialogs on a screen smaller than they are: the first showing puts their
// frame at the screen's free top-left corner, so their title bar can be reached.
class TestSmallScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstShowingAtTheTopLeft_data();
    void firstShowingAtTheTopLeft();
};

void TestSmallScreen::initTestCase()
{
    SubstituteDialogFonts();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The test relies on being run with a screen of just this size. With any other it stops here,
    // as Qt Test skips the test functions once this one has failed.
    QCOMPARE(area.size(), QSize(320, 160));
}

void TestSmallScreen::firstShowingAtTheTopLeft_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QPoint>("clockAt");
    // The clock is 100x50, so at (200, 100) it ends at (300, 150), still within the 320x160
    // screen.
    QTest::newRow("Options") << "Options" << QPoint(1, 1);
    QTest::newRow("About") << "About" << QPoint(1, 1);
    QTest::newRow("Options, clock at the bottom right") << "Options" << QPoint(200, 100);
    QTest::newRow("About, clock at the bottom right") << "About" << QPoint(200, 100);
}

void TestSmallScreen::firstShowingAtTheTopLeft()
{
    QFETCH(QString, dialog);
    QFETCH(QPoint, clockAt);
    // The settings are global, so they are reset before the windows are built, lest an earlier
    // row's values carry over.
    Settings = TSettings{};
    TempConfig config;
    FakeTimeSource time(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC));
    TfrmMain main;
    main.SetLeft(clockAt.x());
    main.SetTop(clockAt.y());
    main.SetWidth(100);
    main.SetHeight(50);
    TfrmOptions options(&main);
    TfrmAbout about(&main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QDialog& dlg = dialog == QLatin1String("Options") ? static_cast<QDialog&>(options)
                                                      : static_cast<QDialog&>(about);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QRect area = dlg.screen()->availableGeometry();
    // Makes sure that the row tests what it is meant to: a dialog that fitted could reach the
    // corner for other reasons.
    QVERIFY2(dlg.frameGeometry().width() > area.width(),
             "the dialog must be wider than the screen");
    // The frame is compared, not the contents, because it includes the title bar. The check is
    // repeated for a while, since the window system may place the dialog after exposing it.
    QTRY_COMPARE(dlg.frameGeometry().topLeft(), area.topLeft());
    dlg.close();
}

TOLVO_TEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
