// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/WindowVisibility.h"
#include "platform/values/EachSecond.h"

#include "platform/system/WindowCover.h"
#include "platform/values/Error.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

TWindowVisibility::TWindowVisibility(QWidget* window)
    : QObject(window), window_(window),
      cover_(MakeWindowCover([this] { Guarded([this] { check(); }); }))
{
    window_->installEventFilter(this);
}

TWindowVisibility::~TWindowVisibility() = default;

TOLVO_EACH_SECOND bool TWindowVisibility::unseenNow() const
{
    if (!window_->isVisible())
        return false;
    const QWindow* handle = window_->windowHandle();
    return window_->isMinimized() || cover_->Covered() || (handle && !handle->isExposed());
}

TOLVO_EACH_SECOND bool TWindowVisibility::Unseen()
{
    const bool unseen = unseenNow();
    owed_ = owed_ || unseen;
    return unseen;
}

void TWindowVisibility::check()
{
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
        if (event->type() == QEvent::Show)
            watchNativeWindow();
        if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)
            check();
    } else if (watched == watchedHandle_ && event->type() == QEvent::Expose) {
        // Before the window paints what is exposed, so it paints the new text.
        check();
    }
}

void TWindowVisibility::watchNativeWindow()
{
    QWindow* handle = window_->windowHandle();
    if (handle && handle != watchedHandle_) {
        handle->installEventFilter(this);
        watchedHandle_ = handle;
    }
    cover_->Watch(handle);
}
