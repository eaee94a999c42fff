// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QMargins>

#include <cstdint>
#include <optional>

class QWindow;
struct xcb_connection_t;

// What the clock asks of X11 about its own windows: the connection Qt holds, a
// window's native id, atoms, and reading and setting its properties. Off X11 (or
// in a build without X11's library) there is no connection, no window and nothing
// to read.
namespace X11Window {

// Qt's connection, when the application runs on X11.
xcb_connection_t* Connection();
// The window's X id, its native window made if it had none; 0 off X11.
uint32_t NativeId(QWindow* window);
// The atom of that name, made if the server lacks it; 0 off X11.
uint32_t Atom(const char* name);

// A property of 32-bit items of the given type (an atom's list, a cardinal):
// nothing when the window lacks it or it is of another form.
std::optional<QList<uint32_t>> Read32(uint32_t window, uint32_t property, uint32_t type);
// Replaces a property with 32-bit items of the given type.
void Write32(uint32_t window, uint32_t property, uint32_t type, const QList<uint32_t>& items);

// The frame the window manager has put round the window, as the server holds it
// now (_NET_FRAME_EXTENTS): nothing when the window has none or off X11. One
// round trip, so newer than any event still waiting to be read.
std::optional<QMargins> FrameExtents(uint32_t window);

// The colour (0xRRGGBB) the X server fills the window with wherever the program
// has not drawn yet: before its first paint, and in an area a resize uncovers.
void SetBackground(uint32_t window, uint32_t rgb);

// The frame the window manager will give a window not yet mapped, asked for with
// _NET_REQUEST_FRAME_EXTENTS and waited for at most timeoutMs; nothing where the
// window manager does not offer that request or does not answer in time.
std::optional<QMargins> RequestFrameExtents(uint32_t window, int timeoutMs);

// The core types of those items.
inline constexpr uint32_t AtomType = 4;     // XCB_ATOM_ATOM
inline constexpr uint32_t CardinalType = 6; // XCB_ATOM_CARDINAL

} // namespace X11Window
