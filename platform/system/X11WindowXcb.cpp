// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/X11Window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

// Wraps blocking XCB requests on the connection Qt holds, so nothing here opens or closes one.
// Each function asks Connection() first and gives 0, nothing or no effect without it. Ids and
// atoms obtained here are what Read32 and Write32 take, and a 0 from either stops those before any
// request.
static_assert(X11Window::AtomType == XCB_ATOM_ATOM && X11Window::CardinalType == XCB_ATOM_CARDINAL);

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The visual's description, for the masks of its red, green and blue.
const xcb_visualtype_t* visualType(xcb_connection_t* c, xcb_visualid_t visual)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem;
         xcb_screen_next(&screen))
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth))
            for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem;
                 xcb_visualtype_next(&type))
                if (type.data->visual_id == visual)
                    return type.data;
    return nullptr;
}

// An 8-bit channel spread over the visual's mask for it.
uint32_t channel(uint32_t value, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const uint32_t top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}

} // namespace

namespace X11Window {

xcb_connection_t* Connection()
{
    // Other platforms may answer for X11 too, with no connection.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

uint32_t NativeId(QWindow* window)
{
    // The connection is checked first because winId() would make a native window.
    if (!window || !Connection())
        return 0;
    return uint32_t(window->winId());
}

uint32_t Atom(const char* name)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return 0;
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

std::optional<QList<uint32_t>> Read32(uint32_t window, uint32_t property, uint32_t type)
{
    xcb_connection_t* c = Connection();
    if (!c || !window || !property)
        return std::nullopt;
    // The length counts 32-bit units, so at most 1024 items are read.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    // A property the window lacks comes back with type 0 and fails here too.
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 items, copied before the reply is freed.
    return QList<uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<QMargins> FrameExtents(uint32_t window)
{
    // Asked for often while a window is framed: the atom once per connection.
    static xcb_connection_t* atomFor = nullptr;
    static uint32_t extents = 0;
    xcb_connection_t* c = Connection();
    if (c != atomFor || !extents) {
        extents = Atom("_NET_FRAME_EXTENTS");
        atomFor = c;
    }
    const auto items = Read32(window, extents, CardinalType);
    if (!items || items->size() != 4)
        return std::nullopt;
    // Left, right, top, bottom.
    return QMargins(int(items->at(0)), int(items->at(2)), int(items->at(1)), int(items->at(3)));
}

void Write32(uint32_t window, uint32_t property, uint32_t type, const QList<uint32_t>& items)
{
    xcb_connection_t* c = Connection();
    if (!c || !window || !property)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        uint32_t(items.size()), items.constData());
    // Sends the buffered request now rather than with some later one.
    xcb_flush(c);
}

void SetBackground(uint32_t window, uint32_t rgb)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    const xcb_visualtype_t* type = attributes ? visualType(c, attributes->visual) : nullptr;
    if (!type || type->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return;
    const uint32_t pixel = channel((rgb >> 16) & 0xFF, type->red_mask) |
                           channel((rgb >> 8) & 0xFF, type->green_mask) |
                           channel(rgb & 0xFF, type->blue_mask);
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(c);
}

std::optional<QMargins> RequestFrameExtents(uint32_t window, int timeoutMs)
{
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t request = Atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = Read32(root, Atom("_NET_SUPPORTED"), AtomType);
    if (!request || !supported || !supported->contains(request))
        return std::nullopt;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    // The answer is a property on the window, set by another program: it is read
    // until it comes, a round trip each time.
    QElapsedTimer waited;
    waited.start();
    do {
        if (const auto frame = FrameExtents(window))
            return frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (waited.elapsed() < timeoutMs);
    return std::nullopt;
}

} // namespace X11Window
