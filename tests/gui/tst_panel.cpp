// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Panel.h"
#include "tests/support/TestMain.h"

#include <QBackingStore>
#include <QScreen>

// What the clock panel draws into its window's backing store on a new caption:
// nothing for an unchanged one, and for a changed one only the part that changed,
// leaving a picture the same as a full repaint; each way of drawing alike.
class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void unchangedCaptionDrawsNothing_data();
    void unchangedCaptionDrawsNothing();
    void nextSecondDrawsOnlyTheChangedDigits_data();
    void nextSecondDrawsOnlyTheChangedDigits();
    void shiftedTextDrawsOldAndNew_data();
    void shiftedTextDrawsOldAndNew();
    void partialDrawingLeavesTheSamePicture_data();
    void partialDrawingLeavesTheSamePicture();
    void hiddenPanelIsDrawnWhenShown();
};

namespace {

using Drawn = TPanel::Drawn;

// No colour the panel draws here: blue, white and what lies between.
const QRgb Marker = qRgb(255, 0, 255);

class ClockPanel : public TPanel
{
public:
    ClockPanel()
    {
        setObjectName(QStringLiteral("clockPanel"));
        SetBevels(Bevel::Raised, Bevel::Lowered);
        SetColor(clBlue);
        SetFontColor(clWhite);
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(40);
        setFont(f);
        resize(321, 81);
    }
};

QImage& storeImage(QWidget& panel)
{
    static QImage none;
    auto* image = dynamic_cast<QImage*>(panel.backingStore()->paintDevice());
    return image ? *image : none;
}

// Shows the panel with caption, waits until it has been painted, and then marks
// every pixel of the backing store, so what is drawn next shows.
void showWith(ClockPanel& panel, const QString& caption)
{
    panel.SetCaption(caption);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!storeImage(panel).isNull());
    storeImage(panel).fill(Marker);
}

// Where the backing store was drawn since it was marked, in the panel's pixels.
QRect drawn(QWidget& panel)
{
    const QImage& image = storeImage(panel);
    QRect all;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xff000000) != Marker)
                all |= QRect(x, y, 1, 1);
    }
    return all;
}

void addWays()
{
    QTest::addColumn<Drawn>("way");
    QTest::newRow("paint event") << Drawn::Repainted;
    QTest::newRow("straight into the backing store") << Drawn::Painted;
}

} // namespace

void TestPanel::unchangedCaptionDrawsNothing_data()
{
    addWays();
}

void TestPanel::unchangedCaptionDrawsNothing()
{
    QFETCH(Drawn, way);
    ClockPanel panel;
    panel.SetMostDirect(way);
    showWith(panel, QStringLiteral("12:00:00 pm"));
    panel.SetCaption(QStringLiteral("12:00:00 pm"));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(drawn(panel), QRect());
}

void TestPanel::nextSecondDrawsOnlyTheChangedDigits_data()
{
    addWays();
}

void TestPanel::nextSecondDrawsOnlyTheChangedDigits()
{
    QFETCH(Drawn, way);
    ClockPanel panel;
    panel.SetMostDirect(way);
    showWith(panel, QStringLiteral("12:00:00 pm"));
    const QRect caption = panel.CaptionRect();
    panel.SetCaption(QStringLiteral("12:00:01 pm"));
    // At once, without waiting for the event loop.
    QCOMPARE(panel.LastDrawn(), way);
    const QRect painted = drawn(panel);
    QVERIFY(!painted.isEmpty());
    QVERIFY2(caption.contains(painted), "drawn outside the text");
    QVERIFY2(painted.width() < caption.width() / 3, "drawn more than the last digit");
    // The last digit stands right of the middle, before " pm".
    QVERIFY(painted.left() > caption.center().x());
    QVERIFY(painted.right() < caption.right() - caption.width() / 8);
}

void TestPanel::shiftedTextDrawsOldAndNew_data()
{
    addWays();
}

void TestPanel::shiftedTextDrawsOldAndNew()
{
    QFETCH(Drawn, way);
    ClockPanel panel;
    panel.SetMostDirect(way);
    showWith(panel, QStringLiteral("9:59:59 am"));
    const QRect before = panel.CaptionRect();
    panel.SetCaption(QStringLiteral("10:00:00 am"));
    QCOMPARE(panel.LastDrawn(), way);
    QVERIFY(drawn(panel).contains(before));
    QVERIFY(drawn(panel).contains(panel.CaptionRect()));
}

void TestPanel::partialDrawingLeavesTheSamePicture_data()
{
    QTest::addColumn<Drawn>("way");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const struct
    {
        const char* name;
        Drawn way;
    } ways[] = {{"paint event", Drawn::Repainted}, {"straight", Drawn::Painted}};
    for (const auto& w : ways) {
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, w.name))) << w.way;
        };
        row("next second") << QStringLiteral("1:23:08 pm") << QStringLiteral("1:23:09 pm");
        row("next hour, longer") << QStringLiteral("9:59:59 am") << QStringLiteral("10:00:00 am");
        row("shorter") << QStringLiteral("12:59:59 pm") << QStringLiteral("1:00:00 pm");
        row("emptied") << QStringLiteral("1:00:00 pm") << QString();
    }
}

void TestPanel::partialDrawingLeavesTheSamePicture()
{
    QFETCH(Drawn, way);
    QFETCH(QString, before);
    QFETCH(QString, after);
    ClockPanel panel;
    panel.SetMostDirect(way);
    panel.SetCaption(before);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    panel.SetCaption(after);
    QCOMPARE(panel.LastDrawn(), way);
    // What stands on the screen now against the panel drawn afresh.
    const QImage onScreen = panel.screen()->grabWindow(panel.winId()).toImage();
    const QImage fresh = panel.grab().toImage();
    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
             fresh.convertToFormat(QImage::Format_RGB32));
}

void TestPanel::hiddenPanelIsDrawnWhenShown()
{
    ClockPanel panel;
    showWith(panel, QStringLiteral("1:23:08 pm"));
    panel.hide();
    panel.SetCaption(QStringLiteral("1:23:09 pm"));
    // Nobody sees it: the paint event comes when it is shown again.
    QCOMPARE(panel.LastDrawn(), Drawn::Repainted);
    QCOMPARE(drawn(panel), QRect());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY(drawn(panel).contains(panel.CaptionRect()));
    const QImage onScreen = panel.screen()->grabWindow(panel.winId()).toImage();
    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
             panel.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TOLVO_TEST_MAIN(TestPanel)
#include "tst_panel.moc"
