// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

#include <functional>

// The display platform to ask Qt for. An explicit choice stands. Otherwise X11
// comes first whenever there is an X display (XWayland included), because only
// there can the window open at its stored place; Wayland is the fallback.
QByteArray PreferredPlatform(const QByteArray& requested, const QByteArray& display);

// Puts PreferredPlatform into effect; call before the application object exists.
void PreferX11WhenAvailable();

// What a display platform would find to connect to.
struct TDisplays
{
    QByteArray x11;     // DISPLAY
    QByteArray wayland; // WAYLAND_DISPLAY, or wayland-0 when $XDG_RUNTIME_DIR holds
                        // it, which a Wayland client opens when nothing is set
    bool waylandSocket; // WAYLAND_SOCKET set: a connection handed down
};
TDisplays DisplaysOfEnvironment();

enum class TDisplayKind
{
    X11,
    Wayland
};
// Whether a display of the environment answers: the X server lets the clock in,
// or a compositor listens on the Wayland socket. An X connection that opened is
// held until ReleaseDisplayProbe, called once Qt has its own.
bool DisplayOpens(TDisplayKind kind);
void ReleaseDisplayProbe();

// The one line to say when none of the platforms asked for (a Qt platform list,
// "xcb;wayland") has a display that opens; empty when one does. Qt would abort
// there, with a core dump and a page about reinstalling. The displays are tried
// in the list's order and the first that opens ends the search; a platform other
// than X11 and Wayland (offscreen, vnc...) is left to Qt.
QByteArray NoDisplayMessage(const QByteArray& platforms, const TDisplays& displays,
                            const std::function<bool(TDisplayKind)>& opens);
