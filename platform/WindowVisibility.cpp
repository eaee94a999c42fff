// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/WindowVisibility.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef TOLVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

TWindowVisibility::TWindowVisibility(QWidget* window) : QObject(window), window_(window)
{
    window_->installEventFilter(this);
}

TWindowVisibility::~TWindowVisibility()
{
    // nativeWindow_ is set only once the native filter is installed, so it also tells whether
    // there is one to remove.
    if (nativeWindow_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// A hidden window does not count as unseen; a shown one does when minimized, covered completely or
// not exposed.
bool TWindowVisibility::unseenNow() const
{
    if (!window_->isVisible())
        return false;
    const QWindow* handle = window_->windowHandle();
    return window_->isMinimized() || covered_ || (handle && !handle->isExposed());
}

// Asking leaves a debt: after a true answer owed_ stays set until check() finds the window no
// longer unseen and emits Revealed() once, so a caller may skip its update and catch up then.
bool TWindowVisibility::Unseen()
{
    const bool unseen = unseenNow();
    owed_ = owed_ || unseen;
    return unseen;
}

void TWindowVisibility::check()
{
    if (owed_ && !unseenNow()) {
        // Cleared before the signal, so that a handler calling Unseen() can record a new debt that
        // is not wiped afterwards.
        owed_ = false;
        emit Revealed();
    }
}

bool TWindowVisibility::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        // Runs before check(), because a new native window resets covered_, which check() reads.
        if (event->type() == QEvent::Show)
            watchNativeWindow();
        if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show)
            check();
    } else if (watched == watchedHandle_ && event->type() == QEvent::Expose) {
        // Before the window paints what is exposed, so it paints the new text.
        check();
    }
    return QObject::eventFilter(watched, event);
}

void TWindowVisibility::watchNativeWindow()
{
    QWindow* handle = window_->windowHandle();
    if (handle && handle != watchedHandle_) {
        handle->installEventFilter(this);
        watchedHandle_ = handle;
    }
#ifdef TOLVO_HAVE_XCB
    // X tells a window that is covered completely only when asked to.
    // (Other platforms may answer for X11 too, with no connection.)
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !handle ||
        handle->winId() == nativeWindow_)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(handle->winId());
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    if (!attributes)
        return;
    // Setting the mask replaces all of this client's choices for the window, so the new bit is
    // added to those already there; otherwise Qt would stop getting its other events.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    if (!nativeWindow_)
        QCoreApplication::instance()->installNativeEventFilter(this);
    nativeWindow_ = handle->winId();
    // What was reported for an earlier native window does not hold for this one.
    covered_ = false;
#endif
}

bool TWindowVisibility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef TOLVO_HAVE_XCB
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off before the type
    // is compared.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != nativeWindow_)
        return false;
    // A partly covered window still counts as seen.
    covered_ = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    check();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
