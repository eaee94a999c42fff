// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/CaptionLayout.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

// The caption's layout: cells put side by side land glyph for glyph where a layout
// of the whole line puts them, or the caption is laid out whole; each piece's ink
// holds every pixel it draws; a new font forgets the old cells; pieces compare
// equal only where they draw the same.
class TestCaptionLayout : public QObject
{
    Q_OBJECT
private slots:
    void captionsLandWhereTheWholeLineDoes_data();
    void captionsLandWhereTheWholeLineDoes();
    void inkHoldsEveryPixelDrawn_data();
    void inkHoldsEveryPixelDrawn();
    void newFontForgetsTheCells();
    void piecesDifferWhereTheCaptionChanged_data();
    void piecesDifferWhereTheCaptionChanged();
};

namespace {

using Piece = TCaptionLayout::Piece;
using Composes = TCaptionLayout::Composes;

// Starts at (2, 2), not at the origin, so a layout that forgot the area's own offset would land 2
// pixels off and be noticed.
const QRect Area(2, 2, 317, 77);

// The size is set in pixels, not points, so glyph positions do not hang on the screen's
// resolution.
QFont fontOf(const QString& family, int pixels, bool underline = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setUnderline(underline);
    return font;
}

// One glyph as drawn. The index has a meaning only within its own font, so the family is kept with
// it; otherwise glyphs from two fonts could pass for the same.
struct Glyph
{
    QString family;
    quint32 index;
    QPointF at;
    bool operator==(const Glyph& o) const
    {
        // The coordinates are compared one by one because QPointF's own == allows a small
        // tolerance, and the test wants the exact position.
        return family == o.family && index == o.index && at.x() == o.at.x() && at.y() == o.at.y();
    }
};

QString describe(const QList<Glyph>& glyphs)
{
    QStringList parts;
    for (const Glyph& g : glyphs)
        parts << QStringLiteral("%1#%2@(%3,%4)")
                     .arg(g.family)
                     .arg(g.index)
                     .arg(g.at.x())
                     .arg(g.at.y());
    return parts.join(u' ');
}

// Flattens the runs into one list, in run order. A run holds its indexes and positions side by
// side, and the positions are relative to the layout's origin, so at is added to get the place in
// the area.
QList<Glyph> glyphsOf(const QList<QGlyphRun>& runs, const QPointF& at)
{
    QList<Glyph> all;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            all.append({run.rawFont().familyName(), indexes[i], at + positions[i]});
    }
    return all;
}

// The pieces must come from this same layout, which is asked for each one's run. Their order is
// kept, and since glyph lists are compared item by item, the pieces have to stand in the order of
// the whole line's runs.
QList<Glyph> glyphsOf(const TCaptionLayout& layout, const std::vector<Piece>& pieces)
{
    QList<Glyph> all;
    for (const Piece& piece : pieces)
        all += glyphsOf({layout.Run(piece)}, piece.at);
    return all;
}

// The caption laid out afresh as one line, centred in the area.
QList<Glyph> wholeLine(const QString& caption, const QFont& font)
{
    QTextLayout layout(caption, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Gives the line room for every character, so the caption is never wrapped whatever its width.
    line.setNumColumns(int(caption.size()));
    layout.endLayout();
    const QPointF at(Area.left() + (Area.width() - line.naturalTextWidth()) / 2,
                     Area.top() + (Area.height() - line.height()) / 2);
    return glyphsOf(layout.glyphRuns(), at);
}

// Passing from 12:59:59 to 1:00:00 drops a character, 11 to 10, so the centred line starts
// elsewhere and even the glyphs that stay the same have to move.
const QStringList Noon = {QStringLiteral("12:59:58 pm"), QStringLiteral("12:59:59 pm"),
                          QStringLiteral("1:00:00 pm"), QStringLiteral("1:00:01 pm")};

} // namespace

void TestCaptionLayout::captionsLandWhereTheWholeLineDoes_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("captions");
    // What ComposesCells() must report after the row's last caption. The glyphs have to match in
    // either case, so this column alone shows which way the layout took.
    QTest::addColumn<Composes>("composes");

    QTest::newRow("serif") << fontOf(QStringLiteral("Liberation Serif"), 27) << Noon
                           << Composes::Yes;
    // "11" is kerned in the Liberation faces, first met after the first caption.
    QTest::newRow("kerned pair later")
        << fontOf(QStringLiteral("Liberation Sans"), 40)
        << QStringList{QStringLiteral("10:59:59 am"), QStringLiteral("11:00:00 am"),
                       QStringLiteral("11:11:11 am")}
        << Composes::Yes;
    // Nimbus Sans kerns the digits beside ":" and a space.
    QTest::newRow("kerned beside colons")
        << fontOf(QStringLiteral("Nimbus Sans"), 40)
        << QStringList{QStringLiteral("6:59:59 pm"), QStringLiteral("7:00:00 pm"),
                       QStringLiteral("7:11:14 pm")}
        << Composes::Yes;
    // All six digits change at once while the colons stay, and there is no designator.
    QTest::newRow("mono, 24 hours")
        << fontOf(QStringLiteral("DejaVu Sans Mono"), 16)
        << QStringList{QStringLiteral("23:59:59"), QStringLiteral("00:00:00")} << Composes::Yes;
    QTest::newRow("underlined") << fontOf(QStringLiteral("Liberation Sans"), 30, true) << Noon
                                << Composes::No;
    // U+0645 is an Arabic letter, written right to left, so the order on the screen need not
    // follow the order in the string.
    QTest::newRow("right-to-left designator")
        << fontOf(QStringLiteral("DejaVu Sans"), 28)
        << QStringList{QStringLiteral("9:59:59 \u0645"), QStringLiteral("10:00:00 \u0645")}
        << Composes::No;
    QTest::newRow("designator from another font")
        << fontOf(QStringLiteral("Liberation Serif"), 28)
        << QStringList{QStringLiteral("9:59:59 \u0561\u057c"),
                       QStringLiteral("10:00:00 \u0561\u057c")}
        << Composes::No;
    // An empty caption has no glyphs, so Place must leave no pieces, both before any text was seen
    // and after some was. The emptying must not turn composing off either.
    QTest::newRow("emptied") << fontOf(QStringLiteral("Liberation Serif"), 27)
                             << QStringList{QString(), QStringLiteral("1:00:00 pm"), QString()}
                             << Composes::Yes;
}

void TestCaptionLayout::captionsLandWhereTheWholeLineDoes()
{
    QFETCH(QFont, font);
    QFETCH(QStringList, captions);
    QFETCH(Composes, composes);
    TCaptionLayout layout;
    layout.SetFont(font);
    std::vector<Piece> pieces;
    for (const QString& caption : captions) {
        // The same vector serves all captions, so Place has to replace what is in it: pieces left
        // from the caption before would show up as extra glyphs.
        layout.Place(caption, Area, pieces);
        const QList<Glyph> actual = glyphsOf(layout, pieces);
        const QList<Glyph> expected = wholeLine(caption, font);
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("\"%1\": %2 against %3")
                                .arg(caption, describe(actual), describe(expected))));
    }
    QCOMPARE(layout.ComposesCells(), composes);
}

void TestCaptionLayout::inkHoldsEveryPixelDrawn_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("caption");
    QTest::newRow("serif") << fontOf(QStringLiteral("Liberation Serif"), 27)
                           << QStringLiteral("12:47:58 pm");
    // Slanted glyphs can draw outside their advance on either side, so ink taken from advances
    // alone would be too narrow. The lambda is called on the spot, since fontOf has no italic
    // setting.
    QTest::newRow("italic reaches out") << [] {
        QFont f = fontOf(QStringLiteral("DejaVu Serif"), 36);
        f.setItalic(true);
        return f;
    }() << QStringLiteral("pm 9:47:58");
    QTest::newRow("underlined, whole")
        << fontOf(QStringLiteral("Liberation Sans"), 30, true) << QStringLiteral("1:07:09 am");
    QTest::newRow("right-to-left, whole")
        << fontOf(QStringLiteral("DejaVu Sans"), 28) << QStringLiteral("9:59:59 \u0645");
}

void TestCaptionLayout::inkHoldsEveryPixelDrawn()
{
    QFETCH(QFont, font);
    QFETCH(QString, caption);
    TCaptionLayout layout;
    layout.SetFont(font);
    std::vector<Piece> pieces;
    // Twice: the second caption is put together from cells where the font allows.
    layout.Place(caption, Area, pieces);
    layout.Place(caption, Area, pieces);
    // Each piece gets a picture of its own; in a shared one, a pixel outside one piece's ink could
    // not be traced to the piece that drew it.
    for (const Piece& piece : pieces) {
        // The area's last pixel is (318, 78), so the picture is 358 by 118. The room to the right
        // and below lets stray pixels land in the picture instead of being clipped unseen.
        QImage image(Area.bottomRight().x() + 40, Area.bottomRight().y() + 40,
                     QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; the scan below takes any alpha other than 0 as
        // drawn, faint antialiased edges included.
        image.fill(Qt::transparent);
        {
            // The painter lives in this inner block so that it has finished with the image before
            // the pixels are read.
            QPainter p(&image);
            p.setPen(Qt::black);
            // A run of a whole layout draws its lines with it, as the panel does.
            p.setFont(font);
            p.drawGlyphRun(piece.at, layout.Run(piece));
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0 && !piece.ink.contains(x, y))
                    QFAIL(qPrintable(QStringLiteral("shape %1 draws (%2, %3) outside its ink")
                                         .arg(piece.shape)
                                         .arg(x)
                                         .arg(y)));
    }
}

void TestCaptionLayout::newFontForgetsTheCells()
{
    TCaptionLayout layout;
    std::vector<Piece> pieces;
    layout.SetFont(fontOf(QStringLiteral("Liberation Serif"), 20));
    layout.Place(QStringLiteral("10:08:58 pm"), Area, pieces);
    layout.Place(QStringLiteral("10:08:59 pm"), Area, pieces);
    const QFont after = fontOf(QStringLiteral("DejaVu Sans"), 30);
    layout.SetFont(after);
    // The first caption is the very one placed last in the old font. A layout that kept its cells,
    // or skipped a caption it already had, would give the old glyphs here.
    for (const QString& caption : {QStringLiteral("10:08:59 pm"), QStringLiteral("10:09:00 pm")}) {
        layout.Place(caption, Area, pieces);
        const QList<Glyph> actual = glyphsOf(layout, pieces);
        const QList<Glyph> expected = wholeLine(caption, after);
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("\"%1\": %2 against %3")
                                .arg(caption, describe(actual), describe(expected))));
    }
    // The new font's cells are put together again.
    QCOMPARE(layout.ComposesCells(), Composes::Yes);
}

void TestCaptionLayout::piecesDifferWhereTheCaptionChanged_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // How many pieces of the second caption are not among the first's.
    QTest::addColumn<int>("changed");
    const QFont serif = fontOf(QStringLiteral("Liberation Serif"), 27);
    // Only the last digit differs, and the line keeps its width, so every other piece stays where
    // it was and compares equal.
    QTest::newRow("next second") << serif << QStringLiteral("1:23:08 pm")
                                 << QStringLiteral("1:23:09 pm") << 1;
    // From 1:23:59 to 1:24:00 three digits change: 3 to 4, 5 to 0 and 9 to 0.
    QTest::newRow("next minute") << serif << QStringLiteral("1:23:59 pm")
                                 << QStringLiteral("1:24:00 pm") << 3;
    QTest::newRow("the same") << serif << QStringLiteral("1:23:59 pm")
                              << QStringLiteral("1:23:59 pm") << 0;
    // A whole layout's pieces carry their glyphs: the run tells them apart. Here
    // one run holds the digits and another the designator.
    QTest::newRow("whole layout") << fontOf(QStringLiteral("DejaVu Sans"), 28)
                                  << QStringLiteral("9:59:58 \u0645")
                                  << QStringLiteral("9:59:59 \u0645") << 1;
}

void TestCaptionLayout::piecesDifferWhereTheCaptionChanged()
{
    QFETCH(QFont, font);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, changed);
    TCaptionLayout layout;
    layout.SetFont(font);
    std::vector<Piece> first;
    std::vector<Piece> second;
    layout.Place(before, Area, first);
    // Placed again so that first holds composed cells where the font allows, as second will;
    // pieces of a whole layout would not be a fair match for cells.
    layout.Place(before, Area, first);
    layout.Place(after, Area, second);
    QStringList differ;
    // Counts only pieces that are new in second; those that vanished from first are not looked
    // for. A piece that kept its shape but moved should count too, as it has to be drawn again.
    for (const Piece& piece : second)
        if (std::find(first.begin(), first.end(), piece) == first.end())
            differ.append(QStringLiteral("shape %1 at %2").arg(piece.shape).arg(piece.at.x()));
    QVERIFY2(differ.size() == changed, qPrintable(differ.join(QStringLiteral(", "))));
}

TOLVO_TEST_MAIN(TestCaptionLayout)
#include "tst_captionlayout.moc"
