// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/WindowVisibility.h"
#include "platform/values/EachSecond.h"

#include "platform/system/WindowCover.h"
#include "platform/values/Error.h"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

TWindowVisibility::TWindowVisibility(QWidget* window, const CoverMaker& makeCover)
    : QObject(window), window_(window), cover_(makeCover([this] { Guarded([this] { check(); }); }))
{
    window_->installEventFilter(this);
}

TWindowVisibility::~TWindowVisibility() = default;

TOLVO_EACH_SECOND bool TWindowVisibility::unseenNow()
{
    // Kept from the events that tell of each change, so a tick asks Qt nothing.
    if (!shown_ || !exposed_ || cover_->Covered())
        return shown_;
    if (!minimized_)
        return false;
    // The minimized state is the window manager's, and outlives it: one that ends
    // maps the windows it hid and leaves them marked minimized. So the server has
    // the last word. A window manager may hide only its frame, which tells this
    // window nothing: the server is asked again on the ticks just after a change,
    // and its last answer stands after that, so a clock left on the screen with no
    // window manager costs no more each second than any other.
    if (asksLeft_ > 0) {
        --asksLeft_;
        viewable_ = cover_->Viewable().value_or(false);
    }
    return !viewable_;
}

TOLVO_EACH_SECOND bool TWindowVisibility::Unseen()
{
    const bool unseen = unseenNow();
    owed_ = owed_ || unseen;
    return unseen;
}

void TWindowVisibility::check()
{
    // Now, and on the ticks that follow.
    asksLeft_ = AsksAfterAChange;
    if (owed_ && !unseenNow()) {
        owed_ = false;
        emit Revealed();
    }
}

bool TWindowVisibility::eventFilter(QObject* watched, QEvent* event)
{
    Guarded([&] { see(watched, event); });
    return QObject::eventFilter(watched, event);
}

void TWindowVisibility::see(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            shown_ = true;
            minimized_ = window_->isMinimized();
            watchNativeWindow();
            check();
            break;
        case QEvent::Hide:
            // The window system's own hide (when minimized) leaves the window
            // shown in Qt's sense.
            if (!event->spontaneous())
                shown_ = false;
            break;
        case QEvent::WindowStateChange:
            minimized_ = window_->isMinimized();
            check();
            break;
        default:
            break;
        }
    } else if (watched == watchedHandle_) {
        if (event->type() == QEvent::Expose) {
            // Before the window paints what is exposed, so it paints the new text.
            exposed_ = watchedHandle_->isExposed();
            check();
        } else if (event->type() == QEvent::PlatformSurface &&
                   static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                       QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            // Shown again, the window's new native window tells of itself afresh.
            exposed_ = false;
        }
    }
}

void TWindowVisibility::watchNativeWindow()
{
    QWindow* handle = window_->windowHandle();
    if (handle && handle != watchedHandle_) {
        handle->installEventFilter(this);
        watchedHandle_ = handle;
    }
    // A window with no native one of its own is never told it is exposed.
    exposed_ = !handle || handle->isExposed();
    cover_->Watch(handle);
}
