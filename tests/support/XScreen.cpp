// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/XScreen.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

namespace XScreen {

// Cover and fromServer() pass the result straight to xcb, so they need a QGuiApplication already
// running on the xcb platform.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

namespace {

xcb_screen_t* firstScreen()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
}

} // namespace

Cover::Cover() : Cover(QRect(0, 0, firstScreen()->width_in_pixels, firstScreen()->height_in_pixels))
{}

Cover::Cover(const QRect& area) : id_(xcb_generate_id(connection()))
{
    xcb_screen_t* screen = firstScreen();
    const uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, id_, screen->root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection(), id_);
    xcb_flush(connection());
}

Cover::~Cover()
{
    xcb_destroy_window(connection(), id_);
    xcb_flush(connection());
}

void Cover::lift()
{
    xcb_unmap_window(connection(), id_);
    xcb_flush(connection());
}

QSize sizeOnServer(QWidget& window)
{
    const auto id = xcb_window_t(window.winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), id), nullptr);
    if (!geometry)
        return {};
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    return size;
}

QImage fromServer(QWidget& window)
{
    const auto id = xcb_window_t(window.winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), id), nullptr);
    if (!geometry)
        return {};
    const int width = geometry->width, height = geometry->height;
    // xcb replies belong to the caller and are freed with free(), so the size is copied out first.
    std::free(geometry);
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection(),
                            xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0,
                                          uint16_t(width), uint16_t(height), ~0u),
                            nullptr);
    if (!reply)
        return {};
    QImage image;
    // Each 24-bit pixel must take four bytes with no padding between rows. The QImage only borrows
    // the reply's memory, so copy() has to come before the free below.
    if (reply->depth == 24 && xcb_get_image_data_length(reply) == width * height * 4)
        image = QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32)
                    .copy();
    std::free(reply);
    return image;
}

} // namespace XScreen
