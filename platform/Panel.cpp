// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Panel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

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
    line.setNumColumns(int(text.size()));
    layout.endLayout();
    return {layout.glyphRuns(), line.naturalTextWidth(), line.height()};
}

bool isDigit(QChar c)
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

QRect pixelsOf(const QRectF& ink)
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

bool same(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// Every ordered pair of digits once.
constexpr char16_t DigitPairs[] = u"0010203040506070809112131415161718192232425262728293343536373"
                                  u"8394454647484955657585966768697787988990";

constexpr qreal NoAdvance = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal NotLearned = std::numeric_limits<qreal>::infinity();

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    digits_.fill(-1);
    updateColours();
}

void TPanel::SetBevels(Bevel outer, Bevel inner)
{
    outer_ = outer;
    inner_ = inner;
    placeCaption();
    update();
}

QRect TPanel::contentsArea() const
{
    const int width = (outer_ != Bevel::None) + (inner_ != Bevel::None);
    return rect().adjusted(width, width, -width, -width);
}

QRect TPanel::CaptionRect() const
{
    QRect all;
    for (const Piece& piece : pieces_)
        all |= piece.ink;
    return all;
}

void TPanel::setTextAt(qreal width, qreal height)
{
    const QRect area = contentsArea();
    textAt_ = QPointF(area.left() + (area.width() - width) / 2,
                      area.top() + (area.height() - height) / 2);
}

void TPanel::relayout()
{
    shapes_.clear();
    digits_.fill(-1);
    kerned_.clear();
    pairStride_ = 0;
    composes_ = Composes::Unknown;
    placeCaption();
    update();
}

void TPanel::placeCaption()
{
    if (composes_ == Composes::Yes && compose(pieces_))
        return;
    layoutWhole(pieces_);
    if (composes_ != Composes::Unknown || caption_.isEmpty())
        return;
    // The first caption in this font: its cells side by side must land glyph for
    // glyph where the whole line's layout puts them.
    const QPointF whole = textAt_;
    std::vector<Piece> cells;
    bool alike = compose(cells) && same(textAt_, whole);
    textAt_ = whole;
    auto glyphs = [](const std::vector<Piece>& pieces) {
        QList<std::pair<quint32, QPointF>> all;
        for (const Piece& piece : pieces) {
            const QList<quint32> indexes = piece.run.glyphIndexes();
            const QList<QPointF> positions = piece.run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                all.append({indexes[i], piece.at + positions[i]});
        }
        return all;
    };
    if (alike) {
        const auto a = glyphs(cells);
        const auto b = glyphs(pieces_);
        alike = a.size() == b.size() &&
                std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                    return x.first == y.first && same(x.second, y.second);
                });
    }
    composes_ = alike ? Composes::Yes : Composes::No;
    if (alike)
        pieces_.swap(cells);
}

void TPanel::layoutWhole(std::vector<Piece>& into)
{
    into.clear();
    if (caption_.isEmpty())
        return;
    const Line line = layOut(caption_, font());
    setTextAt(line.width, line.height);
    const QFont& f = font();
    // Lines under, over or through the text reach beyond its glyphs.
    const QRectF decorated = f.underline() || f.overline() || f.strikeOut()
                                 ? QRectF(QPointF(), QSizeF(line.width, line.height))
                                 : QRectF();
    for (const QGlyphRun& run : line.runs)
        into.push_back({-1, run, textAt_, pixelsOf((inkOf(run) | decorated).translated(textAt_))});
}

bool TPanel::compose(std::vector<Piece>& into)
{
    into.clear();
    const QFont& f = font();
    if (f.underline() || f.overline() || f.strikeOut())
        return false;
    qreal x = 0;
    int last = -1;
    // Read through a view: the caption shares its text with the caller's.
    const QStringView text(caption_);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        int shape;
        if (isDigit(text[i])) {
            shape = digitShape(text[i]);
            ++i;
        } else {
            qsizetype end = i + 1;
            while (end < n && !isDigit(text[end]))
                ++end;
            shape = shapeOf(text.mid(i, end - i));
            i = end;
        }
        if (!shapes_[shape].usable)
            return false;
        if (last >= 0) {
            const qreal advance = kernedAdvance(last, shape);
            if (std::isnan(advance))
                return false;
            x += advance;
        }
        into.push_back({shape, shapes_[shape].run, QPointF(x, 0), QRect()});
        last = shape;
    }
    if (last < 0)
        return true;
    // Every usable cell is in the panel's own font, so all lines are as high.
    setTextAt(x + shapes_[last].advance, shapes_[last].height);
    for (Piece& piece : into) {
        piece.at += textAt_;
        piece.ink = pixelsOf(shapes_[piece.shape].ink.translated(piece.at));
    }
    return true;
}

int TPanel::digitShape(QChar digit)
{
    int& shape = digits_[digit.unicode() - u'0'];
    if (shape < 0)
        shape = shapeOf(QStringView(&digit, 1));
    return shape;
}

int TPanel::shapeOf(QStringView text)
{
    for (size_t i = 0; i < shapes_.size(); ++i)
        if (shapes_[i].text == text)
            return int(i);
    Shape s;
    s.text = text.toString();
    if (composable(text)) {
        const Line line = layOut(s.text, font());
        if (line.runs.size() == 1 && line.runs[0].rawFont() == QRawFont::fromFont(font())) {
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

qreal& TPanel::pair(int left, int right)
{
    const size_t shapes = shapes_.size();
    if (pairStride_ < shapes) {
        // A new cell: room for more, the pairs learnt so far kept.
        const size_t stride = std::max<size_t>(16, 2 * shapes);
        std::vector<qreal> wider(stride * stride, NotLearned);
        for (size_t a = 0; a < pairStride_; ++a)
            std::copy_n(kerned_.begin() + a * pairStride_, pairStride_, wider.begin() + a * stride);
        kerned_.swap(wider);
        pairStride_ = stride;
    }
    return kerned_[size_t(left) * pairStride_ + size_t(right)];
}

qreal TPanel::kernedAdvance(int left, int right)
{
    if (const qreal known = pair(left, right); known != NotLearned)
        return known;
    // Learn all the pairs a clock shows with these two in one layout: every pair
    // of digits, or this text with every digit before and after it.
    const bool leftDigit = shapes_[left].text.size() == 1 && isDigit(shapes_[left].text[0]);
    const bool rightDigit = shapes_[right].text.size() == 1 && isDigit(shapes_[right].text[0]);
    std::vector<int> cells;
    if (leftDigit && rightDigit) {
        for (char16_t c : std::u16string_view(DigitPairs))
            cells.push_back(digitShape(QChar(c)));
    } else if (leftDigit != rightDigit) {
        const int text = leftDigit ? right : left;
        for (char16_t c = u'0'; c <= u'9'; ++c) {
            cells.push_back(digitShape(QChar(c)));
            cells.push_back(text);
        }
        cells.push_back(digitShape(QChar(u'0')));
    } else {
        cells = {left, right};
    }
    learnPairs(cells);
    qreal& learnt = pair(left, right);
    if (learnt == NotLearned)
        learnt = NoAdvance;
    return learnt;
}

void TPanel::learnPairs(const std::vector<int>& cells)
{
    auto give = [&](qreal advance) {
        for (size_t i = 0; i + 1 < cells.size(); ++i)
            pair(cells[i], cells[i + 1]) = advance;
    };
    QString text;
    for (int cell : cells) {
        if (!shapes_[cell].usable)
            return give(NoAdvance);
        text += shapes_[cell].text;
    }
    const Line line = layOut(text, font());
    if (line.runs.size() != 1 || line.runs[0].rawFont() != shapes_[cells[0]].run.rawFont())
        return give(NoAdvance);
    const QList<quint32> indexes = line.runs[0].glyphIndexes();
    const QList<QPointF> positions = line.runs[0].positions();
    // Each cell must keep its own glyphs, all moved by one distance.
    std::vector<qreal> starts;
    qsizetype at = 0;
    for (int cell : cells) {
        const QList<quint32> own = shapes_[cell].run.glyphIndexes();
        const QList<QPointF> ownAt = shapes_[cell].run.positions();
        if (own.isEmpty() || at + own.size() > indexes.size())
            return give(NoAdvance);
        const qreal start = positions[at].x() - ownAt[0].x();
        for (qsizetype k = 0; k < own.size(); ++k)
            if (indexes[at + k] != own[k] || !same(positions[at + k], ownAt[k] + QPointF(start, 0)))
                return give(NoAdvance);
        starts.push_back(start);
        at += own.size();
    }
    if (at != indexes.size())
        return give(NoAdvance);
    for (size_t i = 0; i + 1 < cells.size(); ++i)
        pair(cells[i], cells[i + 1]) = starts[i + 1] - starts[i];
}

void TPanel::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    before_.swap(pieces_);
    placeCaption();
    // Cells that stay where they were need no drawing: from one second to the
    // next that is all but the last digit or two.
    QRect changed;
    auto gone = [](const Piece& piece, const std::vector<Piece>& others, size_t i) {
        return !(i < others.size() && others[i] == piece) &&
               std::find(others.begin(), others.end(), piece) == others.end();
    };
    for (size_t i = 0; i < before_.size(); ++i)
        if (gone(before_[i], pieces_, i))
            changed |= before_[i].ink;
    for (size_t i = 0; i < pieces_.size(); ++i)
        if (gone(pieces_[i], before_, i))
            changed |= pieces_[i].ink;
    // A new second is drawn at once, not on the next turn of the event loop: no
    // posted event, no second pass through the loop.
    repaint(changed & contentsArea());
}

void TPanel::updateColours()
{
    background_ = QBrush(ToQColor(color_));
    textPen_ = QPen(ToQColor(fontColor_));
}

void TPanel::SetColor(TColor color)
{
    color_ = color;
    updateColours();
    update();
}

void TPanel::SetFontColor(TColor color)
{
    fontColor_ = color;
    updateColours();
    update();
}

void TPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        relayout();
    } else if (event->type() == QEvent::PaletteChange) {
        // System colours follow the palette.
        updateColours();
        update();
    }
    QWidget::changeEvent(event);
}

void TPanel::showEvent(QShowEvent* event)
{
    // Glyphs shaped for one screen are shaped again for another.
    if (QWindow* shown = window()->windowHandle())
        connect(shown, &QWindow::screenChanged, this, &TPanel::relayout, Qt::UniqueConnection);
    QWidget::showEvent(event);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    placeCaption();
    QWidget::resizeEvent(event);
}

void TPanel::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    QRect r = rect();
    const QRect dirty = event->rect();
    const QRect area = contentsArea();
    p.fillRect(dirty, background_);

    // A repaint of the text alone leaves the bevels as they are.
    if (!area.contains(dirty)) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        auto bevel = [&](Bevel kind) {
            if (kind == Bevel::None)
                return;
            const QColor& topLeft = kind == Bevel::Raised ? light : dark;
            const QColor& bottomRight = kind == Bevel::Raised ? dark : light;
            p.setPen(topLeft);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            r.adjust(1, 1, -1, -1);
        };
        bevel(outer_);
        bevel(inner_);
    }

    // Only the cells that reach into the repainted part are drawn again; the
    // others could not change a pixel of it.
    bool penSet = false;
    bool clipped = false;
    for (const Piece& piece : pieces_) {
        if (!piece.ink.intersects(dirty))
            continue;
        if (!penSet) {
            p.setPen(textPen_);
            penSet = true;
        }
        if (!clipped && !area.contains(piece.ink)) {
            p.setClipRect(area, Qt::IntersectClip);
            clipped = true;
        }
        p.drawGlyphRun(piece.at, piece.run);
    }
}
