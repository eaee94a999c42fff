// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/WindowCover.h"
#include "platform/system/X11Window.h"
#include "platform/values/EachSecond.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>

namespace {

// X tells a window that is covered completely only when asked to: the window's
// event mask gains visibility changes, and its notices are read from Qt's stream
// of X events.
class XcbWindowCover : public TWindowCover, public QAbstractNativeEventFilter
{
public:
    explicit XcbWindowCover(std::function<void()> changed) : changed_(std::move(changed)) {}

    ~XcbWindowCover() override
    {
        // A nonzero window_ means Watch() installed the filter. The application object may already
        // be gone when this runs.
        if (window_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    void Watch(QWindow* handle) override
    {
        xcb_connection_t* connection = X11Window::Connection();
        const xcb_window_t id = X11Window::NativeId(handle);
        // Being given the same native window again leaves covered_ as last told, since the server
        // need not send a new notice for it.
        if (!connection || !id || id == window_)
            return;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, id), nullptr);
        if (!attributes)
            return;
        // The request below replaces this client's whole event mask for the window, so the bits
        // already selected are carried over; without them Qt would stop hearing its own events.
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        free(attributes);
        xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        // Only the first window installs the filter; later ones just change the id it compares
        // with.
        if (!window_)
            QCoreApplication::instance()->installNativeEventFilter(this);
        window_ = id;
        covered_ = false;
    }

    TOLVO_EACH_SECOND bool Covered() const override { return covered_; }

    // A round trip: asked only when the window manager's word and the server's
    // may differ.
    TOLVO_EACH_SECOND std::optional<bool> Viewable() const override
    {
        xcb_connection_t* connection = X11Window::Connection();
        if (!connection || !window_)
            return std::nullopt;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window_), nullptr);
        if (!attributes)
            return std::nullopt;
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return viewable;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client and is masked off: 0x8f and 0x0f both
        // read as 15, a visibility notice.
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        if (visibility->window != window_)
            return false;
        // A partly covered window counts as uncovered.
        covered_ = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
        // Runs at each notice for this window, after covered_ is stored, so that the callback
        // reads the new value.
        changed_();
        // False passes the event on, so Qt still handles it.
        return false;
    }

private:
    std::function<void()> changed_;
    xcb_window_t window_ = 0;
    bool covered_ = false;
};

} // namespace

std::unique_ptr<TWindowCover> MakeWindowCover(std::function<void()> changed)
{
    return std::make_unique<XcbWindowCover>(std::move(changed));
}
