// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/Options.h"
#include "platform/widgets/Application.h"
#include "settings/Settings.h"
#include "tests/gui/ModalWatcher.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QMessageBox>
#include <QPushButton>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig's own buffers are taken out by the run's suppressions file.
#include <sanitizer/lsan_interface.h>
#endif

// "Save Settings Now" in a folder that refuses every write: the error box, the
// dialog still open, the old file whole, and, in the sanitized build, nothing
// left behind by the error on its way to the error box.
class TestSaveNow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedSaveReportedAndNothingLeaks_data();
    void refusedSaveReportedAndNothingLeaks();
};

namespace {

// Memory that nothing points to any more, found now; zero when there is none or
// when the build has no leak checker.
int leaksNow()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

} // namespace

void TestSaveNow::initTestCase()
{
    SubstituteDialogFonts();
}

void TestSaveNow::refusedSaveReportedAndNothingLeaks_data()
{
    QTest::addColumn<bool>("keyboard"); // Space on the focused button, else a click
    QTest::addColumn<int>("presses");

    QTest::newRow("one click") << false << 1;
    QTest::newRow("twenty clicks") << false << 20;
    QTest::newRow("space bar") << true << 1;
}

void TestSaveNow::refusedSaveReportedAndNothingLeaks()
{
    QFETCH(bool, keyboard);
    QFETCH(int, presses);

    Settings = TSettings{};
    TempConfig config;
    const QByteArray before = "[Properties]\nMainColor=255\n";
    config.writeIni(before);
    FakeTimeSource time(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC));
    TfrmMain clock;
    TfrmOptions options(&clock);
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    options.show();
    options.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&options));
    const QStringList entries = FileFaults::entries(config.folder());

    FileFaults::Injector injector;
    FileFaults::Refusal refusing(FileFaults::Fault::ImmutableFolder, config.folder(), false,
                                 injector);
    if (refusing.means().isEmpty())
        QSKIP("no means to make the folder refuse writes here");
    qInfo("made by %s", qPrintable(refusing.means()));
    QVERIFY(refusing.ok());
    QCOMPARE(leaksNow(), 0);

    QStringList shown;
    ModalWatcher<QMessageBox> watcher([&](QMessageBox* box) {
        shown << box->windowTitle() + u'|' + box->text() +
                     (box->icon() == QMessageBox::Critical ? "|critical" : "|other icon");
        box->accept();
    });
    QStringList expected;
    for (int i = 0; i < presses; ++i) {
        if (keyboard) {
            options.Button3->setFocus();
            QTest::keyClick(options.Button3, Qt::Key_Space);
        } else {
            QTest::mouseClick(options.Button3, Qt::LeftButton);
        }
        expected << QStringLiteral("Tolvo Clock|Unable to write to Tolvo.ini.|critical");
        QCOMPARE(shown, expected);
        QVERIFY(options.isVisible());
    }
    QCOMPARE(leaksNow(), 0);
    QCOMPARE(config.readIni(), before);
    QCOMPARE(FileFaults::entries(config.folder()), entries);
}

int main(int argc, char** argv)
{
    // Where the folder cannot be flagged, the refusal is injected into this process.
    FileFaults::Injector::preloadIntoThisProcess(argv);
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    TestSaveNow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_savenow.moc"
