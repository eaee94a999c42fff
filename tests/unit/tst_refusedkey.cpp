// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/Error.h"
#include "settings/ClockWindow.h"
#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"
#include "tests/support/FileLog.h"
#include "tests/support/SavedKeys.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

// A save that meets a key the file refuses on its own, a value with a line break
// in it: the keys before that one are in the file, that key and the ones after it
// are not (the file keeps what it had for them), and the error names the file.
class TestRefusedKey : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysBeforeWrittenThenStops_data();
    void keysBeforeWrittenThenStops();

private:
    FakeClockWindow window_;
};

void TestRefusedKey::init()
{
    SetClockWindow(&window_);
    window_.top = 10, window_.left = 20, window_.height = 30, window_.width = 40;
    Settings = TSettings{};
}

void TestRefusedKey::cleanup()
{
    window_.onReadTop = nullptr;
    SetClockWindow(nullptr);
}

void TestRefusedKey::keysBeforeWrittenThenStops_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<QByteArray>("after");

    const QByteArray application = SavedKeys().block("Application");
    QTest::newRow("line feed, no file")
        << "Times\nNew Roman" << QByteArray() << application + "[Properties]\nMainColor=255\n";
    QTest::newRow("carriage return, no file")
        << "Times\rNew Roman" << QByteArray() << application + "[Properties]\nMainColor=255\n";
    QTest::newRow("line break at the end, no file")
        << "Times New Roman\r\n"
        << QByteArray() << application + "[Properties]\nMainColor=255\n";
    QTest::newRow("line feed, the file's later keys kept")
        << "Times\nNew Roman"
        << QByteArray("[Properties]\nMainFont=Arial\nMainFontSize=12\nTop=5\nSaveOnExit=1\n")
        << "[Properties]\nMainFont=Arial\nMainFontSize=12\nTop=5\nSaveOnExit=1\nMainColor=255\n" +
               application;
}

void TestRefusedKey::keysBeforeWrittenThenStops()
{
    QFETCH(QString, font);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    TempConfig config;
    if (!before.isEmpty())
        config.writeIni(before);
    Settings.MainColor = clRed;
    Settings.MainFont = font;
    Settings.MainFontSize = 30;
    Settings.SaveOnExit = false;
    // A save that went on past the refused key would read the bounds of this
    // window in its normal state and clear the flag.
    Settings.Maximized = true;
    bool boundsRead = false;
    window_.onReadTop = [&] { boundsRead = true; };
    FileLog log;
    try {
        SaveSettings();
        QFAIL("the save did not report the refused key");
    } catch (const EError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to write to Tolvo.ini"));
    }
    QCOMPARE(config.readIni(), after);
    QVERIFY2(log.has({"MainFont", "line break"}), log.text());
    QVERIFY(!boundsRead);
    QCOMPARE(Settings.Maximized, true);
}

QTEST_APPLESS_MAIN(TestRefusedKey)
#include "tst_refusedkey.moc"
