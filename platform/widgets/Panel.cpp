// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/Panel.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>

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
    forgetPictures();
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
    forgetPictures();
    layout_.SetFont(font());
    placeCaption();
    update();
}

void TPanel::placeCaption()
{
    layout_.Place(caption_, contentsArea(), pieces_);
}

void TPanel::SetCaption(QStringView caption)
{
    if (caption == caption_)
        return;
    // Written over the old text in place: from one second to the next the
    // caption's length rarely changes, so this allocates nothing.
    caption_.resize(caption.size());
    std::copy(caption.begin(), caption.end(), caption_.begin());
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
    const bool copied = mostDirect_ >= Drawn::NewPicture && device->devType() == QInternal::Image &&
                        copyPicture(*static_cast<QImage*>(device), changed, offset);
    if (!copied) {
        QPainter p(device);
        p.translate(offset);
        // Glyphs reaching out of the changed part would be drawn twice there.
        p.setClipRect(changed);
        paint(p, changed);
        lastDrawn_ = Drawn::Painted;
    }
    store->endPaint();
    store->flush(region, shown);
    return true;
}

bool TPanel::copyPicture(QImage& store, const QRect& changed, const QPoint& offset)
{
    // Whole device pixels only: at a fractional ratio a part's edge pixels are
    // shared with its neighbours.
    const qreal ratio = store.devicePixelRatio();
    const int scale = int(ratio);
    if (scale != ratio || scale < 1 || store.depth() < 8 || store.depth() % 8 != 0)
        return false;
    const QRect device((changed.topLeft() + offset) * scale, changed.size() * scale);
    if (!store.rect().contains(device))
        return false;
    Picture key;
    key.part = changed;
    for (const Piece& piece : pieces_) {
        if (!piece.ink.intersects(changed))
            continue;
        // A whole layout's runs have no shape to know them by.
        if (piece.shape < 0 || key.cells == PictureCells)
            return false;
        key.shapes[size_t(key.cells)] = piece.shape;
        key.at[size_t(key.cells)] = piece.at;
        ++key.cells;
    }
    auto alike = [&](const Picture& p) {
        if (p.part != key.part || p.cells != key.cells)
            return false;
        for (size_t i = 0; i < size_t(key.cells); ++i)
            if (p.shapes[i] != key.shapes[i] || p.at[i] != key.at[i])
                return false;
        return true;
    };
    auto found = std::find_if(pictures_.begin(), pictures_.end(), alike);
    if (found != pictures_.end() &&
        (found->image.format() != store.format() || found->image.devicePixelRatio() != ratio)) {
        // The store changed its pixels under the pictures.
        forgetPictures();
        found = pictures_.end();
    }
    lastDrawn_ = Drawn::KeptPicture;
    if (found == pictures_.end()) {
        const size_t bytes =
            size_t(device.width()) * size_t(device.height()) * size_t(store.depth() / 8);
        // A part this large would push out most of the others.
        if (bytes > PictureBudget / 4)
            return false;
        while (pictureBytes_ + bytes > PictureBudget) {
            const auto oldest = std::min_element(
                pictures_.begin(), pictures_.end(),
                [](const Picture& a, const Picture& b) { return a.used < b.used; });
            pictureBytes_ -= size_t(oldest->image.sizeInBytes());
            pictures_.erase(oldest);
        }
        key.image = QImage(device.size(), store.format());
        key.image.setDevicePixelRatio(ratio);
        {
            QPainter p(&key.image);
            p.translate(-changed.topLeft());
            paint(p, changed);
        }
        pictureBytes_ += size_t(key.image.sizeInBytes());
        pictures_.push_back(std::move(key));
        found = pictures_.end() - 1;
        lastDrawn_ = Drawn::NewPicture;
    }
    found->used = ++pictureClock_;
    const QImage& picture = found->image;
    const size_t rowBytes = size_t(device.width()) * size_t(store.depth() / 8);
    const size_t left = size_t(device.left()) * size_t(store.depth() / 8);
    for (int y = 0; y < device.height(); ++y)
        std::memcpy(store.scanLine(device.top() + y) + left, picture.constScanLine(y), rowBytes);
    return true;
}

void TPanel::forgetPictures()
{
    pictures_.clear();
    pictures_.shrink_to_fit();
    pictureBytes_ = 0;
}

void TPanel::updateColours()
{
    forgetPictures();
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
    forgetPictures();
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
