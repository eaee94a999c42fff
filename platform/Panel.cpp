// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Panel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetBevels(Bevel outer, Bevel inner)
{
    outer_ = outer;
    inner_ = inner;
    layoutCaption();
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
    for (const Glyph& g : glyphs_)
        all |= g.ink;
    return all;
}

void TPanel::layoutCaption()
{
    runs_.clear();
    glyphs_.clear();
    if (caption_.isEmpty())
        return;
    QTextLayout layout(caption_, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(int(caption_.size()));
    layout.endLayout();
    const QRect area = contentsArea();
    textAt_ = QPointF(area.left() + (area.width() - line.naturalTextWidth()) / 2,
                      area.top() + (area.height() - line.height()) / 2);
    runs_ = layout.glyphRuns();
    for (const QGlyphRun& run : std::as_const(runs_)) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const QPointF at = textAt_ + positions[i];
            // Antialiased edges reach into the pixel beyond the outline.
            const QRect ink =
                font.boundingRect(indexes[i]).translated(at).toAlignedRect().adjusted(-1, -1, 1, 1);
            glyphs_.append({indexes[i], at, ink});
        }
    }
}

void TPanel::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    const QList<Glyph> before = glyphs_;
    caption_ = caption;
    layoutCaption();
    // Glyphs that stay where they were need no drawing: from one second to the
    // next that is all but the last digit or two.
    QRegion changed;
    for (const Glyph& g : before)
        if (!glyphs_.contains(g))
            changed += g.ink;
    for (const Glyph& g : std::as_const(glyphs_))
        if (!before.contains(g))
            changed += g.ink;
    update(changed.boundingRect() & contentsArea());
}

void TPanel::SetColor(TColor color)
{
    color_ = color;
    update();
}

void TPanel::SetFontColor(TColor color)
{
    fontColor_ = color;
    update();
}

void TPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        layoutCaption();
        update();
    }
    QWidget::changeEvent(event);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    layoutCaption();
    QWidget::resizeEvent(event);
}

void TPanel::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(event->rect(), ToQColor(color_));

    // A repaint of the text alone leaves the bevels as they are.
    if (!contentsArea().contains(event->rect())) {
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

    if (!runs_.isEmpty()) {
        p.setPen(ToQColor(fontColor_));
        p.setClipRect(contentsArea(), Qt::IntersectClip);
        for (const QGlyphRun& run : std::as_const(runs_))
            p.drawGlyphRun(textAt_, run);
    }
}
