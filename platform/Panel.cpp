// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Panel.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    layout_.SetFont(font());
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

void TPanel::relayout()
{
    layout_.SetFont(font());
    placeCaption();
    update();
}

void TPanel::placeCaption()
{
    layout_.Place(caption_, contentsArea(), pieces_);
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
    changed &= contentsArea();
    if (changed.isEmpty())
        return;
    // A new second is drawn at once, not on the next turn of the event loop: no
    // posted event, no second pass through the loop.
    if (mostDirect_ != Drawn::Repainted && drawStraight(changed))
        return;
    lastDrawn_ = Drawn::Repainted;
    repaint(changed);
}

bool TPanel::drawStraight(const QRect& changed)
{
    // The panel fills its window and nothing stands over it, so its place in the
    // window's backing store is what the window shows there: drawing into it
    // needs no paint event, and no other widget has to draw first or after.
    QWidget* top = window();
    QWindow* shown = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!shown || !store || !isVisible() || !updatesEnabled() || !shown->isExposed() ||
        shown->surfaceType() != QSurface::RasterSurface || store->size() != top->size())
        return false;
    const QPoint offset = mapTo(top, QPoint());
    const QRegion region(changed.translated(offset));
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    if (!device) {
        store->endPaint();
        return false;
    }
    {
        QPainter p(device);
        p.translate(offset);
        // Glyphs reaching out of the changed part would be drawn twice there.
        p.setClipRect(changed);
        paint(p, changed);
    }
    store->endPaint();
    store->flush(region, shown);
    lastDrawn_ = Drawn::Painted;
    return true;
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
    paint(p, event->rect());
}

void TPanel::paint(QPainter& p, const QRect& dirty)
{
    QRect r = rect();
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
