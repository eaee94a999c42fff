// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/XScreen.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>
#include <vector>

// The clock window on a real X server with a window manager: its first paint
// already shows the time, a clock covered by another window draws nothing
// until it is uncovered, then shows the current time at once, and after a
// resize and back each second looks on the screen as a whole repaint does.
class TestClockOnX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstPaintShowsTheTime();
    void coveredClockCatchesUpWhenUncovered();
    void ticksAfterAResizeLookAsAWholeRepaint_data();
    void ticksAfterAResizeLookAsAWholeRepaint();
};

using XScreen::connection;
using XScreen::Cover;

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 6, 1), QTime(h, m, s, ms), Qt::UTC);
}

// Calls back on each paint of the object it filters.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(std::function<void()> painted) : painted_(std::move(painted)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

} // namespace

void TestClockOnX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        QSKIP("needs an X display");
}

void TestClockOnX11::firstPaintShowsTheTime()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    QStringList paintedCaptions;
    PaintSpy spy([&] { paintedCaptions << clock.Panel1->Caption(); });
    clock.Panel1->installEventFilter(&spy);
    clock.show();
    QTRY_VERIFY(!paintedCaptions.isEmpty());
    QCOMPARE(paintedCaptions.first(), QStringLiteral("2:05:08 pm"));
}

void TestClockOnX11::coveredClockCatchesUpWhenUncovered()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    time.advance(500);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    Cover cover;
    // Once X has told the clock it is covered, ticks leave the text alone.
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        (shown = clock.Panel1->Caption(), time.advance(1000), clock.Panel1->Caption() == shown),
        10000);
    time.advance(3000);
    QCOMPARE(clock.Panel1->Caption(), shown);

    time.advance(300);
    const QString now = clock.TimeText();
    QVERIFY(now != shown);
    cover.lift();
    QTRY_COMPARE(clock.Panel1->Caption(), now);
}

void TestClockOnX11::ticksAfterAResizeLookAsAWholeRepaint_data()
{
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<QSize>("size"); // the panel's, as stored less the frame
    QTest::addColumn<QSize>("resized");
    QTest::newRow("DejaVu Serif 24 pt, larger")
        << QByteArray("MainFont=DejaVu Serif\nMainFontSize=24\n") << QSize(258, 45)
        << QSize(358, 95);
    QTest::newRow("DejaVu Serif 24 pt, an odd size between")
        << QByteArray("MainFont=DejaVu Serif\nMainFontSize=24\n") << QSize(258, 45)
        << QSize(297, 58);
    // Stored as 258x45 with openbox's frame, the panel inside is 256x20; then a
    // height of the other parity, so the caption's centre moves by half a pixel.
    QTest::newRow("DejaVu Serif 24 pt, inside the frame")
        << QByteArray("MainFont=DejaVu Serif\nMainFontSize=24\n") << QSize(256, 20)
        << QSize(356, 70);
    QTest::newRow("DejaVu Serif 24 pt, inside the frame, the other parity")
        << QByteArray("MainFont=DejaVu Serif\nMainFontSize=24\n") << QSize(256, 20)
        << QSize(358, 95);
    QTest::newRow("default clock, smaller") << QByteArray() << QSize(319, 56) << QSize(200, 33);
    QTest::newRow("Liberation Sans 30 pt")
        << QByteArray("MainFont=Liberation Sans\nMainFontSize=30\n") << QSize(400, 90)
        << QSize(517, 133);
    QTest::newRow("DejaVu Sans Mono 16 pt, a pixel")
        << QByteArray("MainFont=DejaVu Sans Mono\nMainFontSize=16\n") << QSize(250, 50)
        << QSize(251, 51);
    QTest::newRow("C059 36 pt") << QByteArray("MainFont=C059\nMainFontSize=36\n") << QSize(420, 100)
                                << QSize(603, 211);
}

void TestClockOnX11::ticksAfterAResizeLookAsAWholeRepaint()
{
    QFETCH(QByteArray, font);
    QFETCH(QSize, size);
    QFETCH(QSize, resized);
    TempConfig config;
    config.writeIni("[Properties]\nTop=100\nLeft=100\n" + font);
    FakeTimeSource time(at(22, 8, 57, 500));
    TfrmMain clock;
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    TPanel& panel = *clock.Panel1;
    // How many pixels of the panel X shows differ from the panel painted afresh.
    auto differing = [&] {
        const QImage shown =
            clock.screen()
                ->grabWindow(clock.winId(), panel.x(), panel.y(), panel.width(), panel.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage whole = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != whole.size())
            return -1;
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += shown.pixel(x, y) != whole.pixel(x, y);
        return differ;
    };
    // How many pixels of one second as the tick drew it differ from the same second
    // after a whole repaint that force brings, both read back from X.
    auto differingAfter = [&](const std::function<void()>& force) {
        auto shown = [&] {
            return clock.screen()
                ->grabWindow(clock.winId(), panel.x(), panel.y(), panel.width(), panel.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage ticked = shown();
        force();
        panel.repaint();
        const QImage whole = shown();
        if (ticked.size() != whole.size())
            return -1;
        int differ = 0;
        for (int y = 0; y < ticked.height(); ++y)
            for (int x = 0; x < ticked.width(); ++x)
                differ += ticked.pixel(x, y) != whole.pixel(x, y);
        return differ;
    };
    // Another colour and back: the panel paints its caption as placed.
    auto recoloured = [&] {
        const TColor colour = clock.PanelColor();
        clock.SetPanelColor(colour == clRed ? clBlue : clRed);
        clock.SetPanelColor(colour);
    };
    // Another size and back: the caption is shaped and placed afresh.
    auto relaidOut = [&] {
        const int size = clock.PanelFontSize();
        clock.SetPanelFontSize(size + 1);
        clock.SetPanelFontSize(size);
    };
    auto resizeTo = [&](QSize inner) {
        clock.resize(inner);
        QTRY_COMPARE(panel.size(), inner);
        // The window manager's answer in and the new size painted whole.
        QTRY_COMPARE_WITH_TIMEOUT(differing(), 0, 10000);
    };
    // A tick draws and puts its pixels on the screen at once.
    auto compare = [&] {
        const int differ = differing();
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("\"%1\" at %2x%3: %4 pixels differ")
                                             .arg(panel.Caption())
                                             .arg(panel.width())
                                             .arg(panel.height())
                                             .arg(differ)));
    };
    resizeTo(size);
    time.advance(1000);
    compare();
    resizeTo(resized);
    time.advance(1000);
    compare();
    resizeTo(size);
    compare();
    bool straight = false;
    for (int second = 0; second < 5 && !QTest::currentTestFailed(); ++second) {
        time.advance(1000);
        straight |= panel.LastDrawn() != TPanel::Drawn::Repainted;
        compare();
        // The caption placed afresh only at the end: until then each tick follows
        // the placement made on the return.
        std::vector<std::pair<std::function<void()>, const char*>> forced = {
            {recoloured, "a colour"}};
        if (second == 4)
            forced.push_back({relaidOut, "a font size"});
        for (const auto& [force, how] : forced) {
            const int differ = differingAfter(force);
            QVERIFY2(differ == 0,
                     qPrintable(QStringLiteral("\"%1\" at %2x%3: %4 pixels differ "
                                               "from a whole repaint after %5 and back")
                                    .arg(panel.Caption())
                                    .arg(panel.width())
                                    .arg(panel.height())
                                    .arg(differ)
                                    .arg(QLatin1String(how))));
        }
    }
    if (!QTest::currentTestFailed())
        QVERIFY2(straight, "no tick drew the changed digits itself");
}

TOLVO_TEST_MAIN(TestClockOnX11)
#include "tst_clockonx11.moc"
