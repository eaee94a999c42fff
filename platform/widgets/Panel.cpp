// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/Panel.h"
#include "platform/values/EachSecond.h"
#include "platform/widgets/WindowPut.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    layout_.SetFont(font());
    updateColours();
}

TPanel::~TPanel() = default;

void TPanel::SetBevels(Bevel outer, Bevel inner)
{
    outer_ = outer;
    inner_ = inner;
    forgetPictures();
    placeCaption();
    update();
}

TOLVO_EACH_SECOND QRect TPanel::contentsArea() const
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

TOLVO_EACH_SECOND void TPanel::placeCaption()
{
    layout_.Place(caption_, contentsArea(), pieces_);
}

// Rectangles as each second's drawing needs them, worked out inline: Qt's own are
// out of line, in a code page the tick would touch for nothing else. Empty
// rectangles (as QRect has them) add nothing and meet nothing.
namespace Rects {
TOLVO_EACH_SECOND static QRect united(const QRect& a, const QRect& b)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return QRect(QPoint(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                 QPoint(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

TOLVO_EACH_SECOND static QRect intersected(const QRect& a, const QRect& b)
{
    const QRect r(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
                  QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
    return a.isEmpty() || b.isEmpty() || r.isEmpty() ? QRect() : r;
}

TOLVO_EACH_SECOND static bool within(const QRect& inner, const QRect& outer)
{
    return !inner.isEmpty() && !outer.isEmpty() && inner.left() >= outer.left() &&
           inner.top() >= outer.top() && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}
} // namespace Rects

// Whether pieces holds piece, looked for first at i, where it usually stands.
TOLVO_EACH_SECOND static bool holds(const std::vector<TCaptionLayout::Piece>& pieces,
                                    const TCaptionLayout::Piece& piece, size_t i)
{
    if (i < pieces.size() && pieces[i] == piece)
        return true;
    for (const TCaptionLayout::Piece& other : pieces)
        if (other == piece)
            return true;
    return false;
}

TOLVO_EACH_SECOND void TPanel::SetCaption(QStringView caption)
{
    if (std::equal(caption.begin(), caption.end(), caption_.cbegin(), caption_.cend()))
        return;
    // Written over the old text in place: from one second to the next the
    // caption's length rarely changes, so this allocates nothing.
    if (caption_.size() != caption.size())
        caption_.resize(caption.size());
    std::copy(caption.begin(), caption.end(), caption_.begin());
    before_.swap(pieces_);
    placeCaption();
    // Cells that stay where they were need no drawing: from one second to the
    // next that is all but the last digit or two.
    QRect changed;
    for (size_t i = 0; i < before_.size(); ++i)
        if (!holds(pieces_, before_[i], i))
            changed = Rects::united(changed, before_[i].ink);
    for (size_t i = 0; i < pieces_.size(); ++i)
        if (!holds(before_, pieces_[i], i))
            changed = Rects::united(changed, pieces_[i].ink);
    changed = Rects::intersected(changed, contentsArea());
    if (changed.isEmpty())
        return;
    // A new second is drawn at once, not on the next turn of the event loop: no
    // posted event, no second pass through the loop.
    if (mostDirect_ != Drawn::Repainted && drawStraight(changed))
        return;
    lastDrawn_ = Drawn::Repainted;
    lastPut_ = false;
    repaint(changed);
}

TOLVO_EACH_SECOND bool TPanel::drawStraight(const QRect& changed)
{
    if (!isVisible() || !updatesEnabled() || (!target_.store && !findTarget()) || !targetExposed_)
        return false;
    QBackingStore* store = target_.store;
    const QPoint offset = target_.offset;
    const QRegion region(changed.translated(offset));
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    if (!device) {
        store->endPaint();
        return false;
    }
    if (target_.device == Target::Device::Unasked)
        target_.device =
            device->devType() == QInternal::Image ? Target::Device::Image : Target::Device::Other;
    const bool copied = mostDirect_ >= Drawn::NewPicture &&
                        target_.device == Target::Device::Image &&
                        copyPicture(*static_cast<QImage*>(device), changed, offset);
    if (!copied)
        paintStraight(*device, changed, offset);
    // Drawn between begin and end, so the store's own copy on the server is
    // brought up to date from the image before Qt next shows any of it.
    const bool put = copied && putCopied(*static_cast<QImage*>(device), changed);
    lastPut_ = put;
    store->endPaint();
    if (!put)
        store->flush(region, target_.shown);
    return true;
}

TOLVO_EACH_SECOND bool TPanel::putCopied(QImage& store, const QRect& changed)
{
    if (target_.put == Target::Put::Unasked) {
        if (!put_)
            put_ = MakeWindowPut();
        target_.put = put_->Aim(target_.shown, store) ? Target::Put::Applies : Target::Put::Not;
    }
    if (target_.put != Target::Put::Applies)
        return false;
    // A copied picture stands on whole device pixels.
    const int scale = int(store.devicePixelRatio());
    return put_->Put(store,
                     QRect((changed.topLeft() + target_.offset) * scale, changed.size() * scale));
}

bool TPanel::findTarget()
{
    // The panel fills its window and nothing stands over it, so its place in the
    // window's backing store is what the window shows there: drawing into it
    // needs no paint event, and no other widget has to draw first or after.
    QWidget* top = window();
    QWindow* shown = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!shown || !store || shown->surfaceType() != QSurface::RasterSurface ||
        store->size() != top->size())
        return false;
    if (top != this)
        top->installEventFilter(this);
    shown->installEventFilter(this);
    target_ = {top, shown, store, top == this ? QPoint() : mapTo(top, QPoint())};
    targetExposed_ = shown->isExposed();
    return true;
}

void TPanel::forgetTarget()
{
    target_ = {};
}

bool TPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == target_.shown) {
        if (event->type() == QEvent::Expose)
            targetExposed_ = target_.shown->isExposed();
        else if (event->type() == QEvent::PlatformSurface)
            forgetTarget();
    } else if (watched == target_.top) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ScreenChangeInternal:
            forgetTarget();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPanel::paintStraight(QPaintDevice& device, const QRect& changed, const QPoint& offset)
{
    QPainter p(&device);
    p.translate(offset);
    // Glyphs reaching out of the changed part would be drawn twice there.
    p.setClipRect(changed);
    paint(p, changed);
    lastDrawn_ = Drawn::Painted;
}

TOLVO_EACH_SECOND bool TPanel::copyPicture(QImage& store, const QRect& changed,
                                           const QPoint& offset)
{
    // Whole device pixels only: at a fractional ratio a part's edge pixels are
    // shared with its neighbours.
    const qreal ratio = store.devicePixelRatio();
    const int scale = int(ratio);
    const int depth = store.depth();
    if (scale != ratio || scale < 1 || depth < 8 || depth % 8 != 0)
        return false;
    const QRect device((changed.topLeft() + offset) * scale, changed.size() * scale);
    if (!Rects::within(device, QRect(QPoint(), store.size())))
        return false;
    PictureKey key;
    key.part = changed;
    key.offset = offset;
    for (const Piece& piece : pieces_) {
        if (Rects::intersected(piece.ink, changed).isEmpty())
            continue;
        // A whole layout's runs have no shape to know them by.
        if (piece.shape < 0 || key.cells == PictureCells)
            return false;
        key.shapes[size_t(key.cells)] = piece.shape;
        key.at[size_t(key.cells)] = piece.at;
        ++key.cells;
    }
    Picture* found = nullptr;
    for (Picture& picture : pictures_)
        if (picture.key == key) {
            found = &picture;
            break;
        }
    lastDrawn_ = Drawn::KeptPicture;
    if (!found || found->image.format() != store.format() ||
        found->image.devicePixelRatio() != ratio) {
        found = newPicture(key, store);
        if (!found)
            return false;
        lastDrawn_ = Drawn::NewPicture;
    }
    found->used = ++pictureClock_;
    const QImage& picture = found->image;
    const size_t rowBytes = size_t(device.width()) * size_t(depth / 8);
    const qsizetype toStride = store.bytesPerLine();
    const qsizetype fromStride = picture.bytesPerLine();
    uchar* to = store.bits() + device.top() * toStride + qsizetype(device.left()) * (depth / 8);
    const uchar* from = picture.constBits() + found->part.y() * fromStride +
                        qsizetype(found->part.x()) * (depth / 8);
    for (int y = 0; y < device.height(); ++y, to += toStride, from += fromStride)
        std::memcpy(to, from, rowBytes);
    return true;
}

TPanel::Picture* TPanel::newPicture(const PictureKey& key, const QImage& store)
{
    if (!pictures_.empty() &&
        (pictures_.front().image.format() != store.format() ||
         pictures_.front().image.devicePixelRatio() != store.devicePixelRatio()))
        // The store changed its pixels under the pictures.
        forgetPictures();
    // Qt puts a glyph on a 64th of a device pixel, its place cut toward zero: a
    // glyph whose place lay left of or above the picture's corner would be cut the
    // other way than in the window and land a 64th apart. So the picture reaches
    // to the place of every glyph it draws that stands inside the window.
    QPoint corner = key.part.topLeft();
    for (const Piece& piece : pieces_) {
        if (!piece.ink.intersects(key.part))
            continue;
        for (const QPointF& glyph : layout_.Run(piece).positions()) {
            const QPointF place = piece.at + glyph;
            if (place.x() + key.offset.x() >= 0)
                corner.setX(std::min(corner.x(), int(std::floor(place.x()))));
            if (place.y() + key.offset.y() >= 0)
                corner.setY(std::min(corner.y(), int(std::floor(place.y()))));
        }
    }
    const int scale = int(store.devicePixelRatio());
    const QSize size = QRect(corner, key.part.bottomRight()).size() * scale;
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * size_t(store.depth() / 8);
    // A part this large would push out most of the others.
    if (bytes > PictureBudget / 4)
        return nullptr;
    while (pictureBytes_ + bytes > PictureBudget) {
        const auto oldest =
            std::min_element(pictures_.begin(), pictures_.end(),
                             [](const Picture& a, const Picture& b) { return a.used < b.used; });
        pictureBytes_ -= size_t(oldest->image.sizeInBytes());
        pictures_.erase(oldest);
    }
    QImage image(size, store.format());
    image.setDevicePixelRatio(store.devicePixelRatio());
    {
        QPainter p(&image);
        p.translate(-corner);
        paint(p, key.part);
    }
    pictureBytes_ += size_t(image.sizeInBytes());
    pictures_.push_back({key, std::move(image), (key.part.topLeft() - corner) * scale, 0});
    return &pictures_.back();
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
    forgetTarget();
    // Glyphs shaped for one screen are shaped again for another.
    if (QWindow* shown = window()->windowHandle()) {
        connect(shown, &QWindow::screenChanged, this, &TPanel::relayout, Qt::UniqueConnection);
        connect(shown, &QWindow::screenChanged, this, &TPanel::forgetTarget, Qt::UniqueConnection);
    }
    QWidget::showEvent(event);
}

void TPanel::hideEvent(QHideEvent* event)
{
    forgetTarget();
    QWidget::hideEvent(event);
}

void TPanel::moveEvent(QMoveEvent* event)
{
    forgetTarget();
    QWidget::moveEvent(event);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    forgetTarget();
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
        p.drawGlyphRun(piece.at, layout_.Run(piece));
    }
}
