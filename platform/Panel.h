// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/CaptionLayout.h"
#include "platform/Colors.h"

#include <QBrush>
#include <QPen>
#include <QWidget>

class QPainter;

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

    // How a changed caption reached the backing store.
    enum class Drawn
    {
        Nothing,
        Repainted, // through a paint event
        Painted,   // by the panel's painter, straight into the backing store
    };
    Drawn LastDrawn() const { return lastDrawn_; }
    // The most the panel may do without Qt's paint event; tests take each way.
    void SetMostDirect(Drawn most) { mostDirect_ = most; }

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
    using Piece = TCaptionLayout::Piece;

    void paint(QPainter& p, const QRect& dirty);
    bool drawStraight(const QRect& changed);
    void relayout();
    void placeCaption();
    QRect contentsArea() const;
    void updateColours();

    QString caption_;
    std::vector<Piece> pieces_;
    std::vector<Piece> before_;
    TCaptionLayout layout_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBlack;
    QBrush background_;
    QPen textPen_;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    Drawn lastDrawn_ = Drawn::Nothing;
    Drawn mostDirect_ = Drawn::Painted;
};
