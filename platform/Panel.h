// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Colors.h"

#include <QGlyphRun>
#include <QList>
#include <QWidget>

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

private:
    // One glyph of the caption where it is drawn in the panel.
    struct Glyph
    {
        quint32 index;
        QPointF at;
        QRect ink;
        bool operator==(const Glyph& o) const { return index == o.index && at == o.at; }
    };

    void layoutCaption();
    QRect contentsArea() const;

    QString caption_;
    // The caption laid out once for each change, not again for each paint.
    QList<QGlyphRun> runs_;
    QList<Glyph> glyphs_;
    QPointF textAt_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clBlack;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
};
