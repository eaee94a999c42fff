// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Colors.h"

#include <QBrush>
#include <QGlyphRun>
#include <QPen>
#include <QWidget>

#include <array>
#include <vector>

// A panel with a one-pixel outer and inner bevel and a centred one-line caption,
// drawn in its own colour and font colour (both TColor, so system colours follow
// the palette).
class TPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Bevel
    {
        None,
        Lowered,
        Raised
    };

    explicit TPanel(QWidget* parent = nullptr);

    void SetBevels(Bevel outer, Bevel inner);

    const QString& Caption() const { return caption_; }
    // Repaints only where the old and new text differ, and only on a change.
    void SetCaption(const QString& caption);
    // Where the caption's glyphs stand.
    QRect CaptionRect() const;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Part of the caption where it is drawn in the panel: one cell of text, or
    // one glyph when the caption is laid out as a whole.
    struct Piece
    {
        int shape; // the cell's shape, -1 for a glyph of a whole layout
        QGlyphRun run;
        QPointF at;
        QRect ink;
        bool operator==(const Piece& o) const
        {
            return shape == o.shape && at == o.at && (shape >= 0 || run == o.run);
        }
    };
    // One cell of text (a digit, or the text between digits) shaped on its own.
    struct Shape
    {
        QString text;
        QGlyphRun run;
        QRectF ink;        // from the cell's start
        qreal advance = 0; // as the line's last cell
        qreal height = 0;  // of the line
        bool usable = false;
    };

    void relayout();
    void placeCaption();
    void layoutWhole(std::vector<Piece>& into);
    bool compose(std::vector<Piece>& into);
    int shapeOf(QStringView text);
    int digitShape(QChar digit);
    qreal kernedAdvance(int left, int right);
    qreal& pair(int left, int right);
    void learnPairs(const std::vector<int>& cells);
    void setTextAt(qreal width, qreal height);
    QRect contentsArea() const;
    void updateColours();

    QString caption_;
    std::vector<Piece> pieces_;
    std::vector<Piece> before_;
    // Cells shaped since the last change of font or screen, kept for the next ticks.
    std::vector<Shape> shapes_;
    std::array<int, 10> digits_;
    // The advance of a cell before another, kerning included, by their shapes;
    // NaN where the two shape differently side by side than apart.
    std::vector<qreal> kerned_;
    size_t pairStride_ = 0;
    // Whether this font's cells put side by side give what the whole line's layout
    // does; known after the first caption in it.
    enum class Composes
    {
        Unknown,
        Yes,
        No
    } composes_ = Composes::Unknown;
    QPointF textAt_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBlack;
    QBrush background_;
    QPen textPen_;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
};
