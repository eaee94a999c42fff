// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QTimer>
#include <QtTest>

// The clock closing with "Save Settings On Exit" while the disk keeps the save's
// fsync waiting: the clock ticks on meanwhile, and the close waits for the save.
// The stall is injected at fsync by the preloaded fault library.
class TestSlowDisk : public QObject
{
    Q_OBJECT
private slots:
    void closeTicksWhileTheDiskIsSlow();

private:
    FileFaults::Injector injector_;
};

void TestSlowDisk::closeTicksWhileTheDiskIsSlow()
{
    if (!FileFaults::Injector::inThisProcess())
        QSKIP("the fault library is not loaded");
    TempConfig config;
    const QByteArray old = "[Properties]\nSaveOnExit=1\n";
    config.writeIni(old);
    FakeTimeSource clock(QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9, 0), Qt::UTC));
    Settings = TSettings{};
    TfrmMain w;
    auto* panel = w.findChild<TPanel*>("Panel1");
    QVERIFY(panel);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(panel->Caption(), QString("2:05:09 pm"));

    QVERIFY(injector_.refuse("stall-fsync", config.folder()));
    QString captionMeanwhile;
    bool openMeanwhile = false;
    QByteArray fileMeanwhile;
    QTimer::singleShot(50, [&] {
        // Inside the close's save: a second passes and the clock shows it.
        clock.advance(1000);
        captionMeanwhile = panel->Caption();
        openMeanwhile = w.isVisible();
        fileMeanwhile = config.readIni();
        QVERIFY(injector_.clear());
    });
    QVERIFY(w.close());
    QCOMPARE(captionMeanwhile, QString("2:05:10 pm"));
    QVERIFY(openMeanwhile);
    QCOMPARE(fileMeanwhile, old);
    QVERIFY(!w.isVisible());
    QVERIFY(config.readIni().contains("SaveOnExit=1\n"));
    QVERIFY(config.readIni().contains("[Application]\n"));
}

int main(int argc, char** argv)
{
    FileFaults::Injector::preloadIntoThisProcess(argv);
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    TestSlowDisk tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_slowdisk.moc"
