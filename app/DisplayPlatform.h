// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The display platform to ask Qt for. An explicit choice stands. Otherwise X11
// comes first whenever there is an X display (XWayland included), because only
// there can the window open at its stored place; Wayland is the fallback.
QByteArray PreferredPlatform(const QByteArray& requested, const QByteArray& display);

// Puts PreferredPlatform into effect; call before the application object exists.
void PreferX11WhenAvailable();

// What a display platform would find to connect to.
struct TDisplays
{
    QByteArray x11;      // DISPLAY
    QByteArray wayland;  // WAYLAND_DISPLAY
    bool waylandSocket;  // WAYLAND_SOCKET set: a connection handed down
    bool defaultWayland; // $XDG_RUNTIME_DIR/wayland-0 is there, which a Wayland
                         // client opens when WAYLAND_DISPLAY is not set
};
TDisplays DisplaysOfEnvironment();

// Whether the platforms asked for (a Qt platform list, "xcb;wayland") are X11 and
// Wayland alone and none of them has a display to open. Any other platform
// (offscreen, vnc...) is left to Qt.
bool NoDisplayToOpen(const QByteArray& platforms, const TDisplays& displays);
