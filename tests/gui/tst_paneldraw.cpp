// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SecondTimer.h"
#include "platform/values/TimeText.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TestMain.h"

#include <QBackingStore>
#include <QGlyphRun>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>

#include <functional>

// What the clock panel leaves on the screen after a run of captions, each drawn
// over the last, against the last caption laid out afresh as one line of text:
// the same pixels for any font, size and colours, on a plain and a dense screen
// and after a move between them.
class TestPanelDraw : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void captionsLeaveTheWholeLinesPicture_data();
    void captionsLeaveTheWholeLinesPicture();
    void newFontLeavesTheWholeLinesPicture_data();
    void newFontLeavesTheWholeLinesPicture();
    void resizedAndBackTicksAsAWholeRepaint_data();
    void resizedAndBackTicksAsAWholeRepaint();
    void ticksAcrossAMinuteAfterAResizeDrawTheWholeLine_data();
    void ticksAcrossAMinuteAfterAResizeDrawTheWholeLine();
    void placeInTheWindowFollowed_data();
    void placeInTheWindowFollowed();
};

namespace {

using Drawn = TPanel::Drawn;

// The screen a row moves its panel to.
enum
{
    // These values only select a screen and are not pixel ratios: screenFor() turns 2 into the
    // screen of ratio 2, but 3 into the one of ratio 1.5. Any other value, such as the 1 in most
    // rows, means the plain screen.
    Dense = 2,
    Fractional = 3
};

// Counts its paint events, so that moveTo() and showOn() can wait for a real paint instead of for
// a length of time.
class Panel : public TPanel
{
public:
    Panel()
    {
        setObjectName(QStringLiteral("clockPanel"));
        SetBevels(Bevel::Raised, Bevel::Lowered);
        resize(321, 81);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        TPanel::paintEvent(event);
    }
};

// The exact comparison works because 1, 1.5 and 2 have exact binary forms. Gives null when no
// screen has that ratio; initTestCase() rules this out for the three ratios in use, so the callers
// don't check again.
QScreen* screenAt(qreal dpr)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() == dpr)
            return screen;
    return nullptr;
}

QScreen* denseScreen()
{
    return screenAt(2);
}

QScreen* plainScreen()
{
    return screenAt(1);
}

QScreen* fractionalScreen()
{
    return screenAt(1.5);
}

QScreen* screenFor(int dense)
{
    return dense == Dense        ? denseScreen()
           : dense == Fractional ? fractionalScreen()
                                 : plainScreen();
}

// Inside the two bevels.
QRect contentsOf(const QWidget& panel)
{
    // For the 321x81 panel this is 317x77 at (2, 2), in logical pixels.
    return panel.rect().adjusted(2, 2, -2, -2);
}

// The panel's caption laid out afresh as one line and drawn centred in a clean
// image of the panel at the screen's density.
QImage wholeLine(const TPanel& panel, qreal dpr)
{
    // The size is rounded to whole device pixels: 321x81 at 1.5 gives 482x122. With the ratio set
    // on the image before the painter opens, the drawing below can stay in logical coordinates.
    QImage image(panel.size() * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(ToQColor(panel.Color()));
    const QString caption = panel.Caption();
    if (caption.isEmpty())
        return image;
    QTextLayout layout(caption, panel.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is told to take every character, so a caption wider than the panel stays on one
    // line and is cut by the clip instead of wrapping.
    line.setNumColumns(int(caption.size()));
    layout.endLayout();
    const QRect area = contentsOf(panel);
    const QPointF at(area.left() + (area.width() - line.naturalTextWidth()) / 2,
                     area.top() + (area.height() - line.height()) / 2);
    QPainter p(&image);
    p.setPen(ToQColor(panel.FontColor()));
    p.setClipRect(area);
    // A caption that needs more than one font comes as several runs. Their glyph positions are
    // relative to the layout, so all of them are drawn from the same origin.
    for (const QGlyphRun& run : layout.glyphRuns())
        p.drawGlyphRun(at, run);
    return image;
}

QImage inDevicePixels(const QImage& image, const QRect& logical, qreal dpr)
{
    const QRect device(logical.topLeft() * dpr, logical.size() * dpr);
    return image.convertToFormat(QImage::Format_RGB32).copy(device);
}

// Empty when both are alike, else how many pixels differ and the first of them.
QString difference(const QImage& actual, const QImage& expected)
{
    // Sizes come first, since the loops below read both images at the same coordinates.
    if (actual.size() != expected.size())
        return QStringLiteral("sizes differ: %1x%2 against %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    int count = 0;
    QString first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (a == e)
                continue;
            // The count is tested before it is raised, so only the first differing pixel, in
            // reading order, is written out.
            if (count++ == 0)
                first = QStringLiteral("(%1, %2): %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(a, 8, 16, QLatin1Char('0'))
                            .arg(e, 8, 16, QLatin1Char('0'));
        }
    }
    return count ? QStringLiteral("%1 pixels differ, first at %2").arg(count).arg(first)
                 : QString();
}

// Delivers what is already posted, such as update requests, then handles the window system's
// events and what these post in turn. Without it a comparison could read the backing store before
// a pending repaint has reached it.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The panel must have been shown, as it has no window handle before. A failing check returns from
// this function only, so a test has to ask currentTestFailed() to stop as well.
void moveTo(Panel& panel, QScreen* screen)
{
    // Taken before the move, because the new screen may bring a paint at once and that one has to
    // count.
    const int paints = panel.paints;
    panel.windowHandle()->setScreen(screen);
    QTRY_COMPARE(panel.devicePixelRatioF(), screen->devicePixelRatio());
    QTRY_VERIFY(panel.paints > paints);
    settle();
}

// Shows the panel first and moves it after, since moveTo() needs the window handle. On return the
// panel has painted at least once and its events are delivered.
void showOn(Panel& panel, QScreen* screen)
{
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    if (panel.screen() != screen)
        moveTo(panel, screen);
    QTRY_VERIFY(panel.paints > 0);
    settle();
}

// What the screen shows inside the bevels, against the caption drawn afresh; and
// the whole panel, bevels too, against the panel repainted in full.
void compareWithFreshPictures(Panel& panel)
{
    const qreal dpr = panel.devicePixelRatioF();
    // On a dense screen the inner bevel's line reaches half a pixel further in.
    const QRect area = contentsOf(panel).adjusted(1, 1, -1, -1);
    // The window's backing store: what the last flush put on the screen, in the
    // screen's own pixels.
    const auto* store = dynamic_cast<const QImage*>(panel.backingStore()->paintDevice());
    // The cast succeeds only where the window is drawn by the raster engine into an image; on
    // other backing stores the test fails here instead of reading something else.
    QVERIFY(store);
    // Taken as a value before grab() below makes the panel paint itself again, so both comparisons
    // look at the same picture.
    const QImage onScreen = *store;
    // This expected picture owes nothing to the panel's own drawing code, so it also catches a
    // mistake that the panel makes in every way of drawing. It has no bevels, hence the smaller
    // area.
    const QString text = difference(inDevicePixels(onScreen, area, dpr),
                                    inDevicePixels(wholeLine(panel, dpr), area, dpr));
    QVERIFY2(
        text.isEmpty(),
        qPrintable(
            QStringLiteral("caption \"%1\" at %2x: %3").arg(panel.Caption()).arg(dpr).arg(text)));
    // grab() runs the panel's paint event into a picture of its own. This comparison covers the
    // bevels, which the first one leaves out, and shows whether drawing a part of the caption ends
    // where drawing all of it does.
    const QString whole = difference(inDevicePixels(onScreen, panel.rect(), dpr),
                                     inDevicePixels(panel.grab().toImage(), panel.rect(), dpr));
    QVERIFY2(whole.isEmpty(), qPrintable(QStringLiteral("caption \"%1\" at %2x, full repaint: %3")
                                             .arg(panel.Caption())
                                             .arg(dpr)
                                             .arg(whole)));
}

// The size is in pixels, unlike the QFont constructor with a number used in other rows, which
// takes points and so depends on the screen's resolution.
QFont fontOf(const QString& family, int pixels, bool italic = false, bool underline = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

} // namespace

void TestPanelDraw::initTestCase()
{
    // When a check fails here, Qt Test runs none of the test functions, so they can use the three
    // screens without looking for null.
    QVERIFY(plainScreen());
    QVERIFY(denseScreen());
    QVERIFY(fractionalScreen());
}

void TestPanelDraw::captionsLeaveTheWholeLinesPicture_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<TColor>("background");
    QTest::addColumn<TColor>("text");
    QTest::addColumn<QStringList>("captions");
    // From which caption on the panel stands on another screen; -1 never.
    QTest::addColumn<int>("movedFrom");
    // A value for screenFor(), read only when movedFrom is 0 or more.
    QTest::addColumn<int>("screen");
    // Whether the captions' changes, met again, come from pictures.
    QTest::addColumn<bool>("kept");
    // Handed to SetMostDirect(). On the second pass LastDrawn() must give back the same value,
    // except for pictures, where the kept column decides.
    QTest::addColumn<Drawn>("way");
    const struct
    {
        const char* name;
        Drawn way;
    } ways[] = {{"paint event", Drawn::Repainted},
                {"straight", Drawn::Painted},
                {"pictures", Drawn::KeptPicture}};
    struct Row
    {
        const char* name;
        QFont font;
        TColor background;
        TColor text;
        QStringList captions;
        int movedFrom;
        int screen;
        bool kept;
    };

    // At one o'clock the caption drops from 11 characters to 10, so the centred line gets shorter
    // and moves, and the ends of the longer one must be cleared. Going back to the first caption
    // makes it grow again.
    const QStringList noon = {QStringLiteral("12:59:58 pm"), QStringLiteral("12:59:59 pm"),
                              QStringLiteral("1:00:00 pm"), QStringLiteral("1:00:01 pm")};
    const QStringList ones = {QStringLiteral("11:11:10 am"), QStringLiteral("11:11:11 am"),
                              QStringLiteral("11:11:12 am"), QStringLiteral("1:11:11 am")};
    // At midnight all six digits change at once while the length stays the same and the colons
    // stand still.
    const QStringList midnight = {QStringLiteral("23:59:58"), QStringLiteral("23:59:59"),
                                  QStringLiteral("00:00:00"), QStringLiteral("00:00:01")};
    // With the designator in front, the step from 9 to 10 widens the line to the right of text
    // that has not changed but must still move to the left.
    const QStringList first = {QStringLiteral("pm 9:59:58"), QStringLiteral("pm 9:59:59"),
                               QStringLiteral("pm 10:00:00"), QStringLiteral("pm 10:00:01")};

    // Fields after the captions are movedFrom, screen and kept. Each row is run once for each of
    // the three ways.
    const Row rows[] = {
        {"default clock", QFont(QStringLiteral("Liberation Serif"), 20), clBlue, clWhite, noon, -1,
         1, true},
        // A kerned "11" takes another width than "10" or "12": the whole line moves.
        {"sans, pairs of ones", fontOf(QStringLiteral("Liberation Sans"), 40), clNavy, clYellow,
         ones, -1, 1, false},
        // "11" is kerned in the Liberation faces, and the digits beside ":" or a space
        // in Nimbus Sans; both first come after the first caption.
        {"kerned pair later", fontOf(QStringLiteral("Liberation Sans"), 40), clNavy, clYellow,
         QStringList{QStringLiteral("10:59:58 am"), QStringLiteral("10:59:59 am"),
                     QStringLiteral("11:00:00 am"), QStringLiteral("11:00:01 am")},
         -1, 1, true},
        {"kerned beside colons", fontOf(QStringLiteral("Nimbus Sans"), 40), clBlue, clWhite,
         QStringList{QStringLiteral("6:59:58 pm"), QStringLiteral("6:59:59 pm"),
                     QStringLiteral("7:00:00 pm"), QStringLiteral("7:11:14 pm")},
         -1, 1, true},
        {"mono, 24 hours, system colours", fontOf(QStringLiteral("DejaVu Sans Mono"), 16),
         clBtnFace, clBlack, midnight, -1, 1, true},
        {"serif italic, designator first", fontOf(QStringLiteral("DejaVu Serif"), 36, true),
         clWhite, clMaroon, first, -1, 1, true},
        {"tiny", fontOf(QStringLiteral("DejaVu Sans"), 6), clBlack, clLime, noon, -1, 1, true},
        {"wider than the panel", fontOf(QStringLiteral("C059"), 72), clTeal, clWhite, noon, -1, 1,
         true},
        // Laid out whole: no cells to know a part's picture by.
        {"underlined", fontOf(QStringLiteral("Liberation Sans"), 30, false, true), clBlue, clWhite,
         noon, -1, 1, false},
        {"right-to-left designator", fontOf(QStringLiteral("DejaVu Sans"), 28), clBlue, clWhite,
         QStringList{QStringLiteral("9:59:59 \u0645"), QStringLiteral("10:00:00 \u0645"),
                     QStringLiteral("10:00:01 \u0645")},
         -1, 1, false},
        {"designator from another font", fontOf(QStringLiteral("Liberation Serif"), 28), clBlue,
         clWhite,
         QStringList{QStringLiteral("\u4e0a\u5348 9:59:59"),
                     QStringLiteral("\u4e0a\u5348 10:00:00")},
         -1, 1, false},
        // Emptied, the part is background alone.
        {"emptied", QFont(QStringLiteral("Liberation Serif"), 20), clBlue, clWhite,
         QStringList{QStringLiteral("1:00:00 pm"), QString()}, -1, 1, true},
        {"dense screen", QFont(QStringLiteral("Liberation Serif"), 20), clBlue, clWhite, noon, 0,
         Dense, true},
        // As above, the whole line moves.
        {"to the dense screen", fontOf(QStringLiteral("Liberation Sans"), 40), clNavy, clYellow,
         ones, 2, Dense, false},
        {"dense, 24 hours", fontOf(QStringLiteral("DejaVu Sans Mono"), 16), clBtnFace, clBlack,
         midnight, 1, Dense, true},
        // Parts do not end on whole pixels: drawn each time.
        {"fractional screen", fontOf(QStringLiteral("Liberation Sans"), 40), clNavy, clYellow, ones,
         0, Fractional, false},
        {"to the fractional screen", QFont(QStringLiteral("Liberation Serif"), 20), clBlue, clWhite,
         noon, 2, Fractional, false},
    };
    for (const auto& w : ways)
        for (const Row& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(r.name, w.name)))
                << r.font << r.background << r.text << r.captions << r.movedFrom << r.screen
                << r.kept << w.way;
}

void TestPanelDraw::captionsLeaveTheWholeLinesPicture()
{
    QFETCH(QFont, font);
    QFETCH(TColor, background);
    QFETCH(TColor, text);
    QFETCH(QStringList, captions);
    QFETCH(int, movedFrom);
    QFETCH(int, screen);
    QFETCH(bool, kept);
    QFETCH(Drawn, way);
    Panel panel;
    // Set before the caption and the first showing, so that all drawing in the row happens under
    // it.
    panel.SetMostDirect(way);
    panel.setFont(font);
    panel.SetColor(background);
    panel.SetFontColor(text);
    panel.SetCaption(captions.first());
    // For movedFrom 0 the panel starts on the other screen. The loop below begins at 1, so it
    // never moves such a panel again.
    showOn(panel, movedFrom == 0 ? screenFor(screen) : plainScreen());
    compareWithFreshPictures(panel);
    // Twice through: each change the second time is one met before.
    const QStringList run = captions + captions;
    bool keptPictures = false;
    // The helpers' checks leave only the helpers, so the loop itself has to stop after a failure;
    // otherwise later captions would bury the first message.
    for (qsizetype i = 1; i < run.size() && !QTest::currentTestFailed(); ++i) {
        // The move comes before the caption changes: with movedFrom 2, captions 0 and 1 are drawn
        // on the plain screen and caption 2 is the first one set on the other.
        if (i == movedFrom)
            moveTo(panel, screenFor(screen));
        panel.SetCaption(run[i]);
        if (i >= captions.size()) {
            // Gathered over the second pass and not asked of each change, because the step from
            // the last caption back to the first is new there: with four captions it comes at i =
            // 4. LastDrawn() is read before settle() and the comparison, both of which can paint
            // again.
            keptPictures |= panel.LastDrawn() == Drawn::KeptPicture;
            if (way != Drawn::KeptPicture)
                QCOMPARE(panel.LastDrawn(), way);
        }
        settle();
        compareWithFreshPictures(panel);
    }
    // True asks for at least one change drawn from a picture, false for none at all in the second
    // pass.
    if (way == Drawn::KeptPicture)
        QCOMPARE(keptPictures, kept);
}

void TestPanelDraw::newFontLeavesTheWholeLinesPicture_data()
{
    QTest::addColumn<QFont>("before");
    QTest::addColumn<QFont>("after");
    QTest::newRow("other face") << QFont(QStringLiteral("Liberation Serif"), 20)
                                << QFont(QStringLiteral("DejaVu Sans"), 20);
    QTest::newRow("larger") << QFont(QStringLiteral("Liberation Serif"), 20)
                            << QFont(QStringLiteral("Liberation Serif"), 30);
    // The old glyphs reach well outside the new line, so anything left uncleared around it would
    // show.
    QTest::newRow("smaller") << fontOf(QStringLiteral("Liberation Sans"), 40)
                             << fontOf(QStringLiteral("Liberation Sans"), 12);
}

void TestPanelDraw::newFontLeavesTheWholeLinesPicture()
{
    QFETCH(QFont, before);
    QFETCH(QFont, after);
    Panel panel;
    panel.setFont(before);
    panel.SetColor(clBlue);
    panel.SetFontColor(clWhite);
    panel.SetCaption(QStringLiteral("10:08:58 pm"));
    showOn(panel, plainScreen());
    if (QTest::currentTestFailed())
        return;
    // A change drawn in the old font before the switch, so that the panel has had the chance to
    // keep parts of it.
    panel.SetCaption(QStringLiteral("10:08:59 pm"));
    settle();
    // Cells shaped in the old font must not come back in the new one.
    panel.setFont(after);
    settle();
    // Compared before the next tick, so a fault in the repaint for the new font is told apart from
    // one in drawing a changed part.
    compareWithFreshPictures(panel);
    if (QTest::currentTestFailed())
        return;
    // Three digits change, 8 to 9, 5 to 0 and 9 to 0, beside others that stay, so new parts have
    // to join what the repaint left.
    panel.SetCaption(QStringLiteral("10:09:00 pm"));
    settle();
    compareWithFreshPictures(panel);
}

void TestPanelDraw::resizedAndBackTicksAsAWholeRepaint_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<Drawn>("way");
    // Plain repainting is left out because the test demands that no tick after the return is drawn
    // that way.
    const struct
    {
        const char* name;
        Drawn way;
    } ways[] = {{"straight", Drawn::Painted}, {"pictures", Drawn::KeptPicture}};
    // The panel starts at size, goes to resized and comes back. Where the two differ by an odd
    // number, the centred line moves by half a pixel as well: from 321 to 420 wide its middle
    // shifts by 49.5. This would show a part drawn at a rounded place.
    const struct
    {
        const char* name;
        QFont font;
        QSize size;
        QSize resized;
    } rows[] = {
        {"serif 24 pt, larger", QFont(QStringLiteral("DejaVu Serif"), 24), QSize(258, 45),
         QSize(358, 95)},
        {"serif 24 pt, odd sizes between", QFont(QStringLiteral("DejaVu Serif"), 24),
         QSize(258, 45), QSize(301, 62)},
        // The panel inside a frame stored as 258x45: lower than the line, which the
        // area cuts above and below; then a height of the other parity.
        {"serif 24 pt, lower than the line", QFont(QStringLiteral("DejaVu Serif"), 24),
         QSize(256, 20), QSize(356, 70)},
        {"serif 24 pt, lower than the line, other parity",
         QFont(QStringLiteral("DejaVu Serif"), 24), QSize(256, 20), QSize(358, 95)},
        {"default clock", QFont(QStringLiteral("Liberation Serif"), 20), QSize(321, 81),
         QSize(420, 130)},
        {"default clock, smaller", QFont(QStringLiteral("Liberation Serif"), 20), QSize(321, 81),
         QSize(160, 41)},
        {"sans 30 pt", QFont(QStringLiteral("Liberation Sans"), 30), QSize(400, 90),
         QSize(517, 133)},
        {"mono 16 pt", QFont(QStringLiteral("DejaVu Sans Mono"), 16), QSize(250, 50),
         QSize(251, 51)},
        {"kerned beside colons", QFont(QStringLiteral("Nimbus Sans"), 28), QSize(300, 70),
         QSize(333, 77)},
        {"italic 36 pt", QFont(QStringLiteral("C059"), 36, -1, true), QSize(420, 100),
         QSize(603, 211)},
    };
    for (const auto& w : ways)
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(r.name, w.name)))
                << r.font << r.size << r.resized << w.way;
}

// Ticks once at the first size, once at the other and then five times back at the first. Anything
// kept from either size that no longer fits the line's place shows up as a difference from a whole
// repaint.
void TestPanelDraw::resizedAndBackTicksAsAWholeRepaint()
{
    QFETCH(QFont, font);
    QFETCH(QSize, size);
    QFETCH(QSize, resized);
    QFETCH(Drawn, way);
    Panel panel;
    panel.SetMostDirect(way);
    panel.setFont(font);
    panel.SetColor(clBlue);
    panel.SetFontColor(clWhite);
    panel.resize(size);
    panel.SetCaption(QStringLiteral("10:08:57 pm"));
    showOn(panel, plainScreen());
    if (QTest::currentTestFailed())
        return;
    panel.SetCaption(QStringLiteral("10:08:58 pm"));
    settle();
    panel.resize(resized);
    settle();
    panel.SetCaption(QStringLiteral("10:08:59 pm"));
    settle();
    compareWithFreshPictures(panel);
    // The caption stays the same here, so this comparison looks at the repaint after the resize
    // alone, before any tick builds on it.
    panel.resize(size);
    settle();
    compareWithFreshPictures(panel);
    // Each tick after the return draws the digits it changes as a whole repaint
    // draws them.
    const QString ticks[] = {QStringLiteral("10:09:00 pm"), QStringLiteral("10:09:01 pm"),
                             QStringLiteral("10:09:02 pm"), QStringLiteral("10:09:01 pm"),
                             QStringLiteral("10:09:02 pm")};
    for (const QString& tick : ticks) {
        if (QTest::currentTestFailed())
            return;
        panel.SetCaption(tick);
        // Read before settle(), which may deliver a paint event. Either direct way will do, as the
        // pictures after a resize may have to be made anew.
        QVERIFY(panel.LastDrawn() != Drawn::Repainted);
        settle();
        compareWithFreshPictures(panel);
    }
}

void TestPanelDraw::ticksAcrossAMinuteAfterAResizeDrawTheWholeLine_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<TColor>("background");
    QTest::addColumn<TColor>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<Drawn>("way");
    const struct
    {
        const char* name;
        Drawn way;
    } ways[] = {{"straight", Drawn::Painted}, {"pictures", Drawn::KeptPicture}};
    const struct
    {
        const char* name;
        QFont font;
        TColor background;
        TColor text;
        QSize size;
        QSize resized;
    } rows[] = {
        // A caption that nearly fills the panel's height, as a 260x70 frame under
        // openbox holds it.
        {"serif 24 pt, blue on white", QFont(QStringLiteral("DejaVu Serif"), 24), clWhite, clBlue,
         QSize(258, 45), QSize(358, 95)},
        {"serif 24 pt, blue on white, lower than the line",
         QFont(QStringLiteral("DejaVu Serif"), 24), clWhite, clBlue, QSize(256, 20),
         QSize(356, 70)},
        {"default clock", QFont(QStringLiteral("Liberation Serif"), 20), clBlue, clWhite,
         QSize(321, 81), QSize(420, 130)},
        {"kerned beside colons", QFont(QStringLiteral("Nimbus Sans"), 28), clNavy, clYellow,
         QSize(300, 70), QSize(333, 77)},
    };
    for (const auto& w : ways)
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(r.name, w.name)))
                << r.font << r.background << r.text << r.size << r.resized << w.way;
}

void TestPanelDraw::ticksAcrossAMinuteAfterAResizeDrawTheWholeLine()
{
    // The clock's seconds in American English, " AM" after the seconds: every
    // digit that changes stands before a digit, ':' or ' '.
    QFETCH(QFont, font);
    QFETCH(TColor, background);
    QFETCH(TColor, text);
    QFETCH(QSize, size);
    QFETCH(QSize, resized);
    QFETCH(Drawn, way);
    FakeTimeSource time(QDateTime(QDate(2026, 6, 1), QTime(11, 49, 15, 500), Qt::UTC));
    const TTimeFields fields =
        TimeFieldsFromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    Panel panel;
    auto now = [&] {
        return FormatTimeText(QDateTime::fromMSecsSinceEpoch(time.NowMSecs(), Qt::UTC).time(),
                              fields);
    };
    struct Ticks : TSecondTimer::Listener
    {
        std::function<void()> tick;
        void OnTimer(TSecondTimer&) override { tick(); }
    } ticks;
    ticks.tick = [&] { panel.SetCaption(now()); };
    TSecondTimer timer;
    timer.SetListener(&ticks);
    panel.SetMostDirect(way);
    panel.setFont(font);
    panel.SetColor(background);
    panel.SetFontColor(text);
    panel.resize(size);
    panel.SetCaption(now());
    QCOMPARE(panel.Caption(), QStringLiteral("11:49:15 AM"));
    showOn(panel, plainScreen());
    if (QTest::currentTestFailed())
        return;
    timer.start();
    time.advance(5000);
    settle();
    panel.resize(resized);
    settle();
    time.advance(700);
    settle();
    panel.resize(size);
    settle();
    compareWithFreshPictures(panel);
    // Past the next minute: every digit of the minutes' and seconds' units drawn
    // afresh at least once, and again from what the first drawing kept.
    bool straight = false;
    for (int second = 0; second < 40 && !QTest::currentTestFailed(); ++second) {
        time.advance(1000);
        straight |= panel.LastDrawn() != Drawn::Repainted;
        settle();
        compareWithFreshPictures(panel);
    }
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(panel.Caption(), QStringLiteral("11:50:01 AM"));
    QVERIFY2(straight, "no tick drew the changed digits itself");
}

void TestPanelDraw::placeInTheWindowFollowed_data()
{
    // The panel's new geometry in the window's coordinates, from (10, 10) 321x81. Each one fits
    // inside the 400x120 window, so the window itself keeps its size.
    QTest::addColumn<QRect>("to");
    QTest::newRow("moved") << QRect(30, 20, 321, 81);
    QTest::newRow("resized") << QRect(10, 10, 260, 70);
    QTest::newRow("moved and resized") << QRect(40, 5, 300, 90);
}

void TestPanelDraw::placeInTheWindowFollowed()
{
    // A panel inside a window: its straight drawing goes where it now stands in
    // the window's backing store, after whatever moved it there.
    QFETCH(QRect, to);
    QWidget window;
    window.resize(400, 120);
    // The window is the parent and deletes the panel when it goes out of scope.
    auto* panel = new TPanel(&window);
    panel->setObjectName(QStringLiteral("clockPanel"));
    panel->SetBevels(TPanel::Bevel::Raised, TPanel::Bevel::Lowered);
    panel->setFont(QFont(QStringLiteral("Liberation Serif"), 20));
    panel->SetColor(clBlue);
    panel->SetFontColor(clWhite);
    panel->setGeometry(10, 10, 321, 81);
    panel->SetCaption(QStringLiteral("12:59:58 pm"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
    panel->SetCaption(QStringLiteral("12:59:59 pm"));
    // The first change of the caption has no picture to come from yet, so one is made. This also
    // proves that direct drawing was at work in the old place before the panel is moved.
    QCOMPARE(panel->LastDrawn(), Drawn::NewPicture);
    settle();

    panel->setGeometry(to);
    // The move is painted before the next caption, so that the change below starts from a finished
    // picture in the new place.
    settle();
    panel->SetCaption(QStringLiteral("1:00:00 pm"));
    QVERIFY(panel->LastDrawn() != Drawn::Repainted);
    settle();
    // A child widget has no backing store of its own here; it is drawn into its window's, at its
    // own offset.
    const auto* store = dynamic_cast<const QImage*>(window.backingStore()->paintDevice());
    QVERIFY(store);
    // The whole window is compared, not just the panel, so a part drawn at the old place also
    // counts as a difference.
    const QString whole = difference(store->convertToFormat(QImage::Format_RGB32),
                                     window.grab().toImage().convertToFormat(QImage::Format_RGB32));
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
}

TOLVO_TEST_MAIN(TestPanelDraw)
#include "tst_paneldraw.moc"
