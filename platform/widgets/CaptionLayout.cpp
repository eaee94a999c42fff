// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/CaptionLayout.h"
#include "platform/values/EachSecond.h"

#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Text laid out on one line as the panel draws its caption.
struct Line
{
    QList<QGlyphRun> runs;
    qreal width = 0;
    qreal height = 0;
};

Line layOut(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is measured in columns, as many as the text has characters, so no width can wrap it
    // and its natural width covers the whole caption.
    line.setNumColumns(int(text.size()));
    layout.endLayout();
    return {layout.glyphRuns(), line.naturalTextWidth(), line.height()};
}

// Accepts the ASCII digits alone, because digitShape() uses the distance from "0" as an index into
// ten slots. QChar::isDigit() would also let through digits of other scripts and run past them.
TOLVO_EACH_SECOND bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Text that could turn the line around or join onto the cell before it is only
// ever laid out as a whole.
bool composable(QStringView text)
{
    for (QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirNSM:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

bool decorated(const QFont& f)
{
    return f.underline() || f.overline() || f.strikeOut();
}

// Joins the glyphs' outline boxes, each moved to its own position. The result is relative to the
// start of the line, so callers still have to translate it to where the text is drawn.
QRectF inkOf(const QGlyphRun& run)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QRectF ink;
    for (qsizetype i = 0; i < indexes.size(); ++i)
        ink |= font.boundingRect(indexes[i]).translated(positions[i]);
    return ink;
}

// Rounds outward and adds one pixel on each side: ink from 2.3 to 7.6 gives left 1 and right 9, so
// pixels 1 to 8 are covered. The "- 1" on the far corner is there because QRect's corner points
// are inclusive.
TOLVO_EACH_SECOND QRect pixelsOf(const QRectF& ink)
{
    // Antialiased edges reach into the pixel beyond the outline.
    if (ink.isNull())
        return QRect();
    const int left = int(std::floor(ink.left())) - 1;
    const int top = int(std::floor(ink.top())) - 1;
    const int right = int(std::ceil(ink.right())) + 1;
    const int bottom = int(std::ceil(ink.bottom())) + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Compares exactly. QPointF's own == is approximate, which would let cells pass that land slightly
// off the whole line's glyphs.
bool same(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// Every glyph of the pieces and where it stands.
QList<std::pair<quint32, QPointF>> glyphsOf(const TCaptionLayout& layout,
                                            const std::vector<TCaptionLayout::Piece>& pieces)
{
    QList<std::pair<quint32, QPointF>> all;
    for (const TCaptionLayout::Piece& piece : pieces) {
        const QGlyphRun& run = layout.Run(piece);
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            all.append({indexes[i], piece.at + positions[i]});
    }
    return all;
}

// Every ordered pair of digits once.
constexpr char16_t DigitPairs[] = u"0010203040506070809112131415161718192232425262728293343536373"
                                  u"8394454647484955657585966768697787988990";

} // namespace

// Cell numbers are indexes into shapes_, so digits_ and pairs_ have to be forgotten together with
// it. A stride of 0 makes the next pair() build a new table. Pieces placed before this call refer
// to cells that are gone and must not be given to Run() afterwards.
void TCaptionLayout::SetFont(const QFont& font)
{
    font_ = font;
    decorated_ = decorated(font);
    shapes_.clear();
    digits_.fill(-1);
    pairs_.clear();
    pairStride_ = 0;
    composes_ = Composes::Unknown;
}

TOLVO_EACH_SECOND QPointF TCaptionLayout::centred(const QRect& area, qreal width,
                                                  qreal height) const
{
    return QPointF(area.left() + (area.width() - width) / 2,
                   area.top() + (area.height() - height) / 2);
}

TOLVO_EACH_SECOND void TCaptionLayout::Place(const QString& caption, const QRect& area,
                                             std::vector<Piece>& into)
{
    // A refusal here concerns this caption alone: it falls through to a whole layout, which clears
    // the half-filled pieces, and composes_ stays Yes for the next caption. An empty caption
    // proves nothing about the font, so further down it leaves the state Unknown.
    if (composes_ == Composes::Yes && compose(caption, area, into))
        return;
    layoutWhole(caption, area, into);
    if (composes_ != Composes::Unknown || caption.isEmpty())
        return;
    // The first caption in this font: its cells side by side must land glyph for
    // glyph where the whole line's layout puts them.
    std::vector<Piece> cells;
    bool alike = compose(caption, area, cells);
    if (alike) {
        const auto a = glyphsOf(*this, cells);
        const auto b = glyphsOf(*this, into);
        // The sizes are compared first because std::equal is given no end for the second list and
        // would read past it.
        alike = a.size() == b.size() &&
                std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                    return x.first == y.first && same(x.second, y.second);
                });
    }
    composes_ = alike ? Composes::Yes : Composes::No;
    // The cells replace the equal whole layout so that the next caption's pieces can be compared
    // with these by cell number. Pieces of a whole layout carry -1 and would all count as changed.
    if (alike)
        into.swap(cells);
}

void TCaptionLayout::layoutWhole(const QString& caption, const QRect& area,
                                 std::vector<Piece>& into)
{
    into.clear();
    if (caption.isEmpty())
        return;
    const Line line = layOut(caption, font_);
    const QPointF at = centred(area, line.width, line.height);
    // Lines under, over or through the text reach beyond its glyphs.
    const QRectF lines = decorated_ ? QRectF(QPointF(), QSizeF(line.width, line.height)) : QRectF();
    for (const QGlyphRun& run : line.runs)
        into.push_back({-1, at, pixelsOf((inkOf(run) | lines).translated(at)), run});
}

// Works in two passes: cells are first set out from x = 0, then all are shifted once the full
// width is known. "2:05 pm" makes the cells "2", ":", "0", "5" and " pm"; with pair advances 10,
// 4, 10 and 10 and a last cell 30 wide they start at 0, 10, 14, 24 and 34. The width is 64, so in
// an area 100 wide everything moves right by 18. On false, into may hold some of the cells and is
// not to be used.
TOLVO_EACH_SECOND bool TCaptionLayout::compose(QStringView text, const QRect& area,
                                               std::vector<Piece>& into)
{
    into.clear();
    if (decorated_)
        return false;
    qreal x = 0;
    int last = -1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        int shape;
        if (isDigit(text[i])) {
            shape = digitShape(text[i]);
            ++i;
        } else {
            // All text up to the next digit is one cell, so kerning and ligatures inside it are
            // settled by its own layout and only its ends meet other cells.
            qsizetype end = i + 1;
            while (end < n && !isDigit(text[end]))
                ++end;
            shape = shapeOf(text.mid(i, end - i));
            i = end;
        }
        if (!shapes_[shape].usable)
            return false;
        if (last >= 0) {
            const std::optional<qreal> advance = kernedAdvance(last, shape);
            if (!advance)
                return false;
            x += *advance;
        }
        into.push_back({shape, QPointF(x, 0), QRect(), std::nullopt});
        last = shape;
    }
    if (last < 0)
        return true;
    // Every usable cell is in this one font, so all lines are as high.
    const QPointF at = centred(area, x + shapes_[last].advance, shapes_[last].height);
    for (Piece& piece : into) {
        piece.at += at;
        piece.ink = pixelsOf(shapes_[piece.shape].ink.translated(piece.at));
    }
    return true;
}

// Finds a digit's cell without searching shapes_. The reference stays good while shapeOf() adds a
// cell, because digits_ is a fixed array and only shapes_ grows.
TOLVO_EACH_SECOND int TCaptionLayout::digitShape(QChar digit)
{
    int& shape = digits_[digit.unicode() - u'0'];
    if (shape < 0)
        shape = shapeOf(QStringView(&digit, 1));
    return shape;
}

// Compares characters in place, so finding a known cell builds no string. Unusable texts are found
// here too, which keeps them from being laid out again for each caption.
TOLVO_EACH_SECOND int TCaptionLayout::shapeOf(QStringView text)
{
    for (size_t i = 0; i < shapes_.size(); ++i) {
        const QString& known = shapes_[i].text;
        if (std::equal(text.begin(), text.end(), known.cbegin(), known.cend()))
            return int(i);
    }
    return newShape(text);
}

// The cell is stored even when it is unusable, so that the refusal is remembered. Usable means one
// glyph run in the chosen font itself: a second run or a substitute font could not be placed by
// this cell's advance and height. Adding a cell may move shapes_, so references into it don't
// outlast this call.
int TCaptionLayout::newShape(QStringView text)
{
    Shape s;
    s.text = text.toString();
    if (composable(text)) {
        const Line line = layOut(s.text, font_);
        if (line.runs.size() == 1 && line.runs[0].rawFont() == QRawFont::fromFont(font_)) {
            s.run = line.runs[0];
            s.ink = inkOf(s.run);
            s.advance = line.width;
            s.height = line.height;
            s.usable = true;
        }
    }
    shapes_.push_back(std::move(s));
    return int(shapes_.size()) - 1;
}

// The table is square, with a row for the left cell and a column for the right: at stride 16,
// cells 3 and 5 meet at 3 * 16 + 5 = 53. The reference holds until a later call widens the table.
TOLVO_EACH_SECOND TCaptionLayout::Pair& TCaptionLayout::pair(int left, int right)
{
    if (pairStride_ < shapes_.size())
        widenPairs();
    return pairs_[size_t(left) * pairStride_ + size_t(right)];
}

void TCaptionLayout::widenPairs()
{
    // A new cell: room for more, the pairs learnt so far kept.
    const size_t stride = std::max<size_t>(16, 2 * shapes_.size());
    std::vector<Pair> wider(stride * stride);
    for (size_t a = 0; a < pairStride_; ++a)
        std::copy_n(pairs_.begin() + a * pairStride_, pairStride_, wider.begin() + a * stride);
    pairs_.swap(wider);
    pairStride_ = stride;
}

TOLVO_EACH_SECOND std::optional<qreal> TCaptionLayout::kernedAdvance(int left, int right)
{
    const Pair* known = &pair(left, right);
    if (known->state == Pair::State::NotLearned)
        known = &learnPair(left, right);
    if (known->state == Pair::State::Apart)
        return std::nullopt;
    return known->advance;
}

TCaptionLayout::Pair& TCaptionLayout::learnPair(int left, int right)
{
    // Learn all the pairs a clock shows with these two in one layout: every pair
    // of digits, or this text with every digit before and after it.
    const bool leftDigit = shapes_[left].text.size() == 1 && isDigit(shapes_[left].text[0]);
    const bool rightDigit = shapes_[right].text.size() == 1 && isDigit(shapes_[right].text[0]);
    std::vector<int> cells;
    if (leftDigit && rightDigit) {
        // Neighbouring characters make the pairs: "0010" already gives 00, 01 and 10. The view
        // ends before the array's closing null, which has no digit slot.
        for (char16_t c : std::u16string_view(DigitPairs))
            cells.push_back(digitShape(QChar(c)));
    } else if (leftDigit != rightDigit) {
        const int text = leftDigit ? right : left;
        for (char16_t c = u'0'; c <= u'9'; ++c) {
            cells.push_back(digitShape(QChar(c)));
            cells.push_back(text);
        }
        // The loop gives each digit before the text, but the text only before 1 to 9. The closing
        // 0 adds the missing pair.
        cells.push_back(digitShape(QChar(u'0')));
    } else {
        cells = {left, right};
    }
    learnPairs(cells);
    // Learning may have widened the table.
    Pair& learnt = pair(left, right);
    if (learnt.state == Pair::State::NotLearned)
        learnt.state = Pair::State::Apart;
    return learnt;
}

// Lays all the cells out as one line and reads each pair's advance from where the cells start in
// it. This holds only if every cell shows the same glyphs as on its own, moved sideways as a
// block. One mismatch marks every pair of the batch Apart, so captions with those pairs are laid
// out whole and the batch is not tried again.
void TCaptionLayout::learnPairs(const std::vector<int>& cells)
{
    auto apart = [&] {
        for (size_t i = 0; i + 1 < cells.size(); ++i)
            pair(cells[i], cells[i + 1]).state = Pair::State::Apart;
    };
    QString text;
    for (int cell : cells) {
        if (!shapes_[cell].usable)
            return apart();
        text += shapes_[cell].text;
    }
    const Line line = layOut(text, font_);
    if (line.runs.size() != 1 || line.runs[0].rawFont() != shapes_[cells[0]].run.rawFont())
        return apart();
    const QList<quint32> indexes = line.runs[0].glyphIndexes();
    const QList<QPointF> positions = line.runs[0].positions();
    // Each cell must keep its own glyphs, all moved by one distance.
    std::vector<qreal> starts;
    qsizetype at = 0;
    for (int cell : cells) {
        const QList<quint32> own = shapes_[cell].run.glyphIndexes();
        const QList<QPointF> ownAt = shapes_[cell].run.positions();
        if (own.isEmpty() || at + own.size() > indexes.size())
            return apart();
        // The cell's own offset is taken off: a first glyph at 11.5 in the line and at 1 in the
        // cell puts the cell's start at 10.5.
        const qreal start = positions[at].x() - ownAt[0].x();
        for (qsizetype k = 0; k < own.size(); ++k)
            if (indexes[at + k] != own[k] || !same(positions[at + k], ownAt[k] + QPointF(start, 0)))
                return apart();
        starts.push_back(start);
        at += own.size();
    }
    // Glyphs left over mean the joined text was shaped into more than its cells hold.
    if (at != indexes.size())
        return apart();
    // Starts of 0, 9.5 and 19 give two pairs with an advance of 9.5 each, kerning included. The
    // last cell has no right neighbour; compose() uses its own advance there.
    for (size_t i = 0; i + 1 < cells.size(); ++i)
        pair(cells[i], cells[i + 1]) = {Pair::State::Known, starts[i + 1] - starts[i]};
}
