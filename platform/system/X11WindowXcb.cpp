// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/X11Window.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

static_assert(X11Window::AtomType == XCB_ATOM_ATOM && X11Window::CardinalType == XCB_ATOM_CARDINAL);

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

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
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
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
    xcb_flush(c);
}

} // namespace X11Window
