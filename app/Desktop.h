// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class TPanel;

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

// Screens up to one and a half times the usual density keep one device pixel to
// each of Qt's pixels, their density carried by the logical DPI alone, which the
// fonts and the dialogs' layout follow: the layout is then rounded to whole
// pixels once. (Scaled by 1.25, Qt would round each size to its own pixels
// first, and the dialogs would come out a pixel too large.) Denser screens are
// scaled by a whole factor. An explicit QT_SCALE_FACTOR_ROUNDING_POLICY wins.
// Call before the application object exists.
void ScaleScreensByWholeFactors();

// Where a window whose outer bounds are at topLeft with size opens: where it is
// when any part of it lies on one of the screens, else centred on the primary
// screen's free area (its top-left corner kept on that area), keeping its size.
// A point and a size, not a rectangle: a stored place may lie anywhere in the
// 32-bit range, where a rectangle's right edge would overflow.
QPoint OnScreenPlace(QPoint topLeft, QSize size, const QList<QRect>& screens,
                     const QRect& primaryArea);

// Gives the clock panel its accessible name and lets assistive technology read
// the time when it asks, without announcing every change of the second; the
// clock window itself shows as a frame. The time read is timeNow() at the moment
// of asking: a minimized or covered clock leaves its caption as it was.
void MakeClockPanelAccessible(TPanel* panel, std::function<QString()> timeNow);
