// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/Options.h"
#include "platform/widgets/FontChooser.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

// The chooser opened from the Options dialog shows the clock as it is drawn.
// A clock font whose face is not on this system (a settings file from another
// machine): the chooser opens on the face the desktop draws in its place, and an
// unchanged face is taken back as it was, so OK and Cancel both leave the clock's
// face alone. A missing face typed in is refused as ever; one picked from the
// list is taken. An empty face is the face drawn for it. The sample stands on
// the clock's own background.
class TestMissingFace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void chooser_data();
    void chooser();
    void throughTheOptionsDialog();
    void emptyFace_data();
    void emptyFace();
    void sampleOnTheClocksBackground();
};

namespace {

const QString Missing = QStringLiteral("Tolvo Missing Face");

// The face the desktop draws a missing one with, as the chooser lists it.
QString drawnInstead()
{
    return QFontInfo(QFont(Missing)).family();
}

} // namespace

void TestMissingFace::initTestCase()
{
    SubstituteDialogFonts();
    QVERIFY(!QFontDatabase::families().contains(Missing));
    QVERIFY(QFontDatabase::families().contains(drawnInstead()));
}

void TestMissingFace::chooser_data()
{
    QTest::addColumn<QString>("action"); // what the user does before OK or Cancel
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("taken"); // the face the chooser gives back
    QTest::addColumn<bool>("refused");  // OK met "There is no font with that name"

    QTest::newRow("unchanged, OK") << "" << false << Missing << false;
    QTest::newRow("unchanged, Cancel") << "" << true << Missing << false;
    QTest::newRow("retyped as it was, OK") << "retype" << false << Missing << false;
    QTest::newRow("another missing face typed, OK") << "other" << false << Missing << true;
    QTest::newRow("the face drawn instead picked from the list, OK")
        << "pick" << false << drawnInstead() << false;
}

void TestMissingFace::chooser()
{
    QFETCH(QString, action);
    QFETCH(bool, cancel);
    QFETCH(QString, taken);
    QFETCH(bool, refused);

    TFontChooser c;
    TChooserFont start;
    start.Name = Missing;
    start.Size = 20;
    c.SetFont(start);
    auto* edit = c.findChild<QLineEdit*>(QStringLiteral("FamilyEdit"));
    auto* list = c.findChild<QListWidget*>(QStringLiteral("FamilyList"));
    QVERIFY(edit && list);

    QStringList boxes;
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        boxes << box->text();
        box->accept();
    });
    ModalWatcher<TFontChooser> user([&](TFontChooser* shown) {
        // Opened on the name as it is, the list on the face drawn in its place.
        QCOMPARE(edit->text(), Missing);
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(), drawnInstead());
        if (action == QLatin1String("retype")) {
            edit->selectAll();
            QTest::keyClicks(edit, Missing);
        } else if (action == QLatin1String("other")) {
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Tolvo Other Missing Face"));
        } else if (action == QLatin1String("pick")) {
            const auto drawn = list->findItems(drawnInstead(), Qt::MatchExactly);
            QVERIFY2(!drawn.isEmpty(), "the face drawn instead is not listed");
            list->setCurrentItem(nullptr);
            list->setCurrentItem(drawn.first());
        }
        auto* ok = shown->findChild<QPushButton*>(QStringLiteral("OkButton"));
        auto* cancelButton = shown->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        QVERIFY2(ok && cancelButton, "the chooser lacks OkButton or CancelButton");
        if (!cancel)
            ok->click();
        // A refused face leaves the chooser open until the user gives up.
        if (cancel || shown->isVisible())
            cancelButton->click();
    });
    const bool accepted = c.Execute();
    QCOMPARE(user.seen(), 1);
    QCOMPARE(accepted, !cancel && !refused);
    QCOMPARE(c.Font().Name, taken);
    QCOMPARE(c.Font().Size, 20);
    QCOMPARE(boxes, refused ? QStringList{"There is no font with that name.\n"
                                          "Choose a font from the list of fonts."}
                            : QStringList());
}

void TestMissingFace::throughTheOptionsDialog()
{
    Settings = TSettings{};
    TempConfig config;
    config.writeIni("[Properties]\nMainFont=" + Missing.toUtf8() + "\nMainFontSize=24\n");
    FakeTimeSource time(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC));
    TfrmMain clock;
    TfrmOptions options(&clock);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QStringList boxes;
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        boxes << box->text();
        box->accept();
    });
    ModalWatcher<TFontChooser> user([](TFontChooser* shown) {
        auto* ok = shown->findChild<QPushButton*>(QStringLiteral("OkButton"));
        auto* cancelButton = shown->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        QVERIFY2(ok && cancelButton, "the chooser lacks OkButton or CancelButton");
        ok->click();
        if (shown->isVisible())
            cancelButton->click();
    });
    options.Button2->click();
    QCOMPARE(user.seen(), 1);
    QCOMPARE(boxes, QStringList());
    QCOMPARE(Settings.MainFont, Missing);
    QCOMPARE(Settings.MainFontSize, 24);
    QCOMPARE(clock.PanelFontName(), Missing);
    // Drawn, as before, in the face the desktop puts in its place.
    QCOMPARE(QFontInfo(clock.Panel1->font()).family(), drawnInstead());
}

void TestMissingFace::emptyFace_data()
{
    QTest::addColumn<bool>("cancel");

    QTest::newRow("OK") << false;
    QTest::newRow("Cancel") << true;
}

void TestMissingFace::emptyFace()
{
    QFETCH(bool, cancel);

    Settings = TSettings{};
    TempConfig config;
    config.writeIni("[Properties]\nMainFont=\nMainFontSize=24\n");
    FakeTimeSource time(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC));
    TfrmMain clock;
    TfrmOptions options(&clock);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QCOMPARE(clock.PanelFontName(), QString());
    const QString drawn = QFontInfo(clock.Panel1->font()).family();
    QVERIFY(QFontDatabase::families().contains(drawn));

    QStringList boxes;
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        boxes << box->text();
        box->accept();
    });
    QString selected;
    ModalWatcher<TFontChooser> user([&](TFontChooser* shown) {
        const auto* list = shown->findChild<QListWidget*>(QStringLiteral("FamilyList"));
        QVERIFY2(list, "the chooser has no FamilyList");
        selected = list->currentItem() ? list->currentItem()->text() : QString();
        auto* ok = shown->findChild<QPushButton*>(QStringLiteral("OkButton"));
        auto* cancelButton = shown->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        QVERIFY2(ok && cancelButton, "the chooser lacks OkButton or CancelButton");
        (cancel ? cancelButton : ok)->click();
        if (shown->isVisible())
            cancelButton->click();
    });
    options.Button2->click();
    QCOMPARE(user.seen(), 1);
    QCOMPARE(selected, drawn);
    QCOMPARE(boxes, QStringList());
    // OK names the face that was drawn; Cancel leaves the name as it was.
    const QString taken = cancel ? QString() : drawn;
    QCOMPARE(Settings.MainFont, taken);
    QCOMPARE(clock.PanelFontName(), taken);
    QCOMPARE(Settings.MainFontSize, 24);
    QCOMPARE(QFontInfo(clock.Panel1->font()).family(), drawn);
}

void TestMissingFace::sampleOnTheClocksBackground()
{
    // Nothing stored: white text on a blue clock.
    Settings = TSettings{};
    TempConfig config;
    FakeTimeSource time(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC));
    TfrmMain clock;
    TfrmOptions options(&clock);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QImage sample;
    ModalWatcher<TFontChooser> user([&](TFontChooser* shown) {
        auto* label = shown->findChild<QLabel*>(QStringLiteral("Sample"));
        QVERIFY2(label, "the chooser has no Sample");
        sample = label->grab().toImage();
        shown->reject();
    });
    options.Button2->click();
    QCOMPARE(user.seen(), 1);
    QVERIFY(!sample.isNull());
    QCOMPARE(sample.pixelColor(1, 1), QColor(Qt::blue));
    int white = 0;
    for (int y = 0; y < sample.height(); ++y)
        for (int x = 0; x < sample.width(); ++x)
            white += sample.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white > 20);
}

TOLVO_TEST_MAIN(TestMissingFace)
#include "tst_missingface.moc"
