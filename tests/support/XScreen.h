// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

class QWidget;

// What the tests on a real X server ask of it on their own, on Qt's connection.
namespace XScreen {

// Qt's connection to the X server; null on any other platform.
xcb_connection_t* connection();

// A window above all others over the whole screen (or the area given, in screen
// pixels), with no window manager's say, for the scope or until lifted.
class Cover
{
public:
    Cover();
    explicit Cover(const QRect& area);
    ~Cover();
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;
    void lift();

private:
    xcb_window_t id_;
};

// The window's size as the X server has it now; empty when it cannot be read.
QSize sizeOnServer(QWidget& window);

// The window's pixels as the X server has them (not the backing store's); null
// when they cannot be read or are not 24 bits deep.
QImage fromServer(QWidget& window);

} // namespace XScreen
