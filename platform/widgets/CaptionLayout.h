// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Where a one-line caption's glyphs stand, centred in an area, for a caption that
// changes a digit or two at a time.
//
// What it rests on:
// - Each cell (a digit, or the text between digits) is shaped once and kept; so
//   is the advance of each pair of cells side by side, kerning included. The
//   cells and pairs hold for one font on one screen: SetFont() forgets them, and
//   the owner calls it for a new font and after a move to another screen.
// - Cells are put side by side only once the first caption in the font showed
//   that its cells land glyph for glyph where a layout of the whole line puts
//   them. Otherwise, and for a line that could turn around (right-to-left text),
//   join onto the cell before, come from another font, or have a line under, over
//   or through it, every caption is laid out whole.
// - A pair that comes out differently side by side than apart (a ligature, a
//   glyph that changes with its neighbour) sends the caption to a whole layout.
// - Until the next SetFont() a cell's number stands for one glyph run, so two
//   pieces of the same cell at the same place draw the same pixels: comparing
//   them need not look at the glyphs. Pieces of a whole layout compare theirs.
class TCaptionLayout
{
public:
    // Part of the caption where it is drawn: one cell of text, or one glyph run
    // when the caption is laid out as a whole.
    struct Piece
    {
        int shape; // the cell, -1 for a run of a whole layout
        QPointF at;
        QRect ink; // the pixels it may touch, antialiasing included
        // A whole layout's run; a cell draws its shape's, so placing cells each
        // second copies no glyphs.
        std::optional<QGlyphRun> whole;
        bool operator==(const Piece& o) const
        {
            return shape == o.shape && at == o.at && (shape >= 0 || whole == o.whole);
        }
    };

    // Forgets every cell and pair learnt so far.
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }

    // The glyphs a piece placed in this font draws.
    const QGlyphRun& Run(const Piece& piece) const
    {
        return piece.shape >= 0 ? shapes_[size_t(piece.shape)].run : *piece.whole;
    }

    // Lays the caption out centred in area; into gets its pieces.
    void Place(const QString& caption, const QRect& area, std::vector<Piece>& into);

    // Whether captions are put together from cells: unknown until the first one.
    enum class Composes
    {
        Unknown,
        Yes,
        No
    };
    Composes ComposesCells() const { return composes_; }

private:
    // One cell shaped on its own.
    struct Shape
    {
        QString text;
        QGlyphRun run;
        QRectF ink;        // from the cell's start
        qreal advance = 0; // as the line's last cell
        qreal height = 0;  // of the line
        bool usable = false;
    };
    // The advance of one cell before another, kerning included.
    struct Pair
    {
        enum class State : std::uint8_t
        {
            NotLearned,
            Known,
            Apart // the two shape differently side by side than apart
        } state = State::NotLearned;
        qreal advance = 0;
    };

    void layoutWhole(const QString& caption, const QRect& area, std::vector<Piece>& into);
    bool compose(QStringView text, const QRect& area, std::vector<Piece>& into);
    QPointF centred(const QRect& area, qreal width, qreal height) const;
    int shapeOf(QStringView text);
    int newShape(QStringView text);
    int digitShape(QChar digit);
    std::optional<qreal> kernedAdvance(int left, int right);
    Pair& pair(int left, int right);
    void widenPairs();
    Pair& learnPair(int left, int right);
    void learnPairs(const std::vector<int>& cells);

    QFont font_;
    bool decorated_ = false; // lines under, over or through the text
    std::vector<Shape> shapes_;
    std::array<int, 10> digits_ = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<Pair> pairs_;
    size_t pairStride_ = 0;
    Composes composes_ = Composes::Unknown;
};
