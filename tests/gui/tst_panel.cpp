// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/Panel.h"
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
    void pictureIsKeptUntilItsLookChanges_data();
    void pictureIsKeptUntilItsLookChanges();
    void picturesStayWithinTheirBudget();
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

// Shows the panel with caption and waits until it has been painted.
void showWith(ClockPanel& panel, const QString& caption)
{
    panel.SetCaption(caption);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!storeImage(panel).isNull());
}

// As above, and then marks every pixel of the backing store, so what is drawn
// next shows.
void showMarked(ClockPanel& panel, const QString& caption)
{
    showWith(panel, caption);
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
    QTest::newRow("pictures") << Drawn::NewPicture;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void compareWithFresh(TPanel& panel)
{
    const QImage onScreen = panel.screen()->grabWindow(panel.winId()).toImage();
    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
             panel.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// What happens to the panel between two same changes of its caption.
enum class Between
{
    Nothing,
    Background,
    TextColour,
    Palette,
    Font,
    Size,
    Bevels
};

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
    showMarked(panel, QStringLiteral("12:00:00 pm"));
    panel.SetCaption(QStringLiteral("12:00:00 pm"));
    settle();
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
    showMarked(panel, QStringLiteral("12:00:00 pm"));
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
    showMarked(panel, QStringLiteral("9:59:59 am"));
    const QRect before = panel.CaptionRect();
    panel.SetCaption(QStringLiteral("10:00:00 am"));
    // Every cell moves: no part to keep a picture of.
    QCOMPARE(panel.LastDrawn(), way == Drawn::NewPicture ? Drawn::Painted : way);
    QVERIFY(drawn(panel).contains(before));
    QVERIFY(drawn(panel).contains(panel.CaptionRect()));
}

void TestPanel::partialDrawingLeavesTheSamePicture_data()
{
    QTest::addColumn<Drawn>("way");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<Drawn>("drawnAs");
    const struct
    {
        const char* name;
        Drawn way;
    } ways[] = {{"paint event", Drawn::Repainted},
                {"straight", Drawn::Painted},
                {"pictures", Drawn::NewPicture}};
    for (const auto& w : ways) {
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, w.name))) << w.way;
        };
        // Where the whole line moves there is no part to keep a picture of.
        const Drawn moved = w.way == Drawn::NewPicture ? Drawn::Painted : w.way;
        row("next second") << QStringLiteral("1:23:08 pm") << QStringLiteral("1:23:09 pm") << w.way;
        row("next hour, longer") << QStringLiteral("9:59:59 am") << QStringLiteral("10:00:00 am")
                                 << moved;
        row("shorter") << QStringLiteral("12:59:59 pm") << QStringLiteral("1:00:00 pm") << moved;
        row("emptied") << QStringLiteral("1:00:00 pm") << QString() << w.way;
    }
}

void TestPanel::partialDrawingLeavesTheSamePicture()
{
    QFETCH(Drawn, way);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(Drawn, drawnAs);
    ClockPanel panel;
    panel.SetMostDirect(way);
    panel.SetCaption(before);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    panel.SetCaption(after);
    QCOMPARE(panel.LastDrawn(), drawnAs);
    // What stands on the screen now against the panel drawn afresh.
    compareWithFresh(panel);
}

void TestPanel::hiddenPanelIsDrawnWhenShown()
{
    ClockPanel panel;
    showMarked(panel, QStringLiteral("1:23:08 pm"));
    panel.hide();
    panel.SetCaption(QStringLiteral("1:23:09 pm"));
    // Nobody sees it: the paint event comes when it is shown again.
    QCOMPARE(panel.LastDrawn(), Drawn::Repainted);
    QCOMPARE(drawn(panel), QRect());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY(drawn(panel).contains(panel.CaptionRect()));
    compareWithFresh(panel);
}

void TestPanel::pictureIsKeptUntilItsLookChanges_data()
{
    QTest::addColumn<Between>("between");
    QTest::newRow("nothing") << Between::Nothing;
    QTest::newRow("background colour") << Between::Background;
    QTest::newRow("text colour") << Between::TextColour;
    QTest::newRow("palette, system colours") << Between::Palette;
    QTest::newRow("font") << Between::Font;
    QTest::newRow("size, and back") << Between::Size;
    QTest::newRow("bevels") << Between::Bevels;
}

void TestPanel::pictureIsKeptUntilItsLookChanges()
{
    QFETCH(Between, between);
    ClockPanel panel;
    if (between == Between::Palette)
        panel.SetColor(clBtnFace);
    showWith(panel, QStringLiteral("1:23:08 pm"));
    panel.SetCaption(QStringLiteral("1:23:09 pm"));
    QCOMPARE(panel.LastDrawn(), Drawn::NewPicture);
    panel.SetCaption(QStringLiteral("1:23:08 pm"));
    QCOMPARE(panel.LastDrawn(), Drawn::NewPicture);
    QVERIFY(panel.PictureBytes() > 0);
    switch (between) {
    case Between::Nothing:
        break;
    case Between::Background:
        panel.SetColor(clRed);
        break;
    case Between::TextColour:
        panel.SetFontColor(clYellow);
        break;
    case Between::Palette: {
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Button, QColor(30, 120, 60));
        panel.setPalette(palette);
        break;
    }
    case Between::Font: {
        QFont f = panel.font();
        f.setPixelSize(f.pixelSize() + 2);
        panel.setFont(f);
        f.setPixelSize(f.pixelSize() - 2);
        panel.setFont(f);
        break;
    }
    case Between::Size:
        panel.resize(panel.width() + 20, panel.height());
        settle();
        panel.resize(panel.width() - 20, panel.height());
        break;
    case Between::Bevels:
        panel.SetBevels(TPanel::Bevel::Lowered, TPanel::Bevel::Raised);
        break;
    }
    settle();
    if (between != Between::Nothing)
        QCOMPARE(panel.PictureBytes(), size_t(0));
    panel.SetCaption(QStringLiteral("1:23:09 pm"));
    QCOMPARE(panel.LastDrawn(),
             between == Between::Nothing ? Drawn::KeptPicture : Drawn::NewPicture);
    compareWithFresh(panel);
}

void TestPanel::picturesStayWithinTheirBudget()
{
    ClockPanel panel;
    QFont f = panel.font();
    f.setPixelSize(220);
    panel.setFont(f);
    panel.resize(1000, 300);
    showWith(panel, QStringLiteral("3:00"));
    // Each last digit takes a picture of tens of kilobytes: ten are more than the
    // budget.
    bool evicted = false;
    size_t most = 0;
    for (int round = 0; round < 2; ++round) {
        for (int digit = 1; digit <= 10; ++digit) {
            const size_t before = panel.PictureBytes();
            panel.SetCaption(QStringLiteral("3:0%1").arg(digit % 10));
            QVERIFY(panel.LastDrawn() == Drawn::NewPicture ||
                    panel.LastDrawn() == Drawn::KeptPicture);
            QVERIFY2(panel.PictureBytes() <= TPanel::PictureBudget,
                     qPrintable(QString::number(panel.PictureBytes())));
            evicted |= panel.LastDrawn() == Drawn::NewPicture && panel.PictureBytes() <= before;
            most = std::max(most, panel.PictureBytes());
            compareWithFresh(panel);
        }
    }
    QVERIFY2(evicted, "the budget was never reached");
    QVERIFY(most > TPanel::PictureBudget / 2);
}

TOLVO_TEST_MAIN(TestPanel)
#include "tst_panel.moc"
