// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/EachSecond.h"
#include "platform/widgets/WindowPut.h"

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QSysInfo>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One PutImage request on Qt's own connection, the part's rows side by side:
// what the X server is sent is the part alone, as with Qt's flush, without the
// image, region and copy Qt makes of it on the way.
class XcbWindowPut : public TWindowPut
{
public:
    ~XcbWindowPut() override { release(); }

    // Each early return leaves connection_ null, so Put refuses until a later Aim succeeds. The
    // members are set only after the last check, and the depth and visual checks each wait for a
    // reply from the server.
    bool Aim(QWindow* window, const QImage& image) override
    {
        // The graphics context was made for the earlier window, so it goes before anything can
        // fail.
        release();
        // Other platforms may answer for X11 too, with no connection.
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !window)
            return false;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || xcb_connection_has_error(connection))
            return false;
        if (image.depth() != 32 || (image.format() != QImage::Format_ARGB32_Premultiplied &&
                                    image.format() != QImage::Format_RGB32))
            return false;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const bool lsbFirst = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
        // Put copies pixels as they lie in memory, as 32-bit numbers in this machine's byte order,
        // and nothing swaps them on the way.
        if (setup->image_byte_order !=
            (lsbFirst ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
            return false;
        const auto id = xcb_window_t(window->winId());
        const int depth = windowDepth(connection, id);
        // At depth 24 the fourth byte carries no colour, so either format fits; at depth 32 it is
        // alpha, which the server's side takes as premultiplied.
        if (depth != 24 && !(depth == 32 && image.format() == QImage::Format_ARGB32_Premultiplied))
            return false;
        if (!zPixmapOf32Bits(setup, depth) || !visualIsRgb(connection, setup, id))
            return false;
        // xcb gives the limit in units of four bytes: 65535 units make 262140 bytes.
        maxRequestBytes_ = size_t(xcb_get_maximum_request_length(connection)) * 4;
        gc_ = xcb_generate_id(connection);
        xcb_create_gc(connection, gc_, id, 0, nullptr);
        connection_ = connection;
        window_ = id;
        depth_ = uint8_t(depth);
        return true;
    }

    // True means the request was handed to the connection; no answer from the server is awaited.
    TOLVO_EACH_SECOND bool Put(const QImage& image, const QRect& part) override
    {
        // QRect's right() is the last column inside: in an image 321 wide, 320 passes and 321 is
        // refused.
        if (!connection_ || part.isEmpty() || part.left() < 0 || part.top() < 0 ||
            part.right() >= image.width() || part.bottom() >= image.height())
            return false;
        const size_t rowBytes = size_t(part.width()) * 4;
        const size_t bytes = rowBytes * size_t(part.height());
        // The request's own 24 bytes and its rows must fit the server's limit.
        if (bytes + 24 > maxRequestBytes_)
            return false;
        // A vector keeps its capacity when it shrinks, so parts no larger than an earlier one need
        // no new allocation.
        rows_.resize(bytes);
        const qsizetype stride = image.bytesPerLine();
        // With a stride of 1284 bytes, a part at left 10, top 2 starts at 2 * 1284 + 10 * 4 =
        // 2608.
        const uchar* from = image.constBits() + part.top() * stride + qsizetype(part.left()) * 4;
        uint8_t* to = rows_.data();
        for (int y = 0; y < part.height(); ++y, from += stride, to += rowBytes)
            std::memcpy(to, from, rowBytes);
        // The rows go without gaps, as the server expects for this width at 32 bits a pixel. xcb
        // is done with rows_ when the call returns, so the next Put may overwrite it.
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, uint16_t(part.width()),
                      uint16_t(part.height()), int16_t(part.left()), int16_t(part.top()), 0, depth_,
                      uint32_t(bytes), rows_.data());
        // Without this the request could wait in xcb's output buffer.
        xcb_flush(connection_);
        return true;
    }

private:
    // Gives 0 when the server sends no geometry, a depth that Aim refuses.
    static int windowDepth(xcb_connection_t* connection, xcb_window_t id)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        const int depth = geometry ? geometry->depth : 0;
        std::free(geometry);
        return depth;
    }

    // The server keeps pixels of this depth as 32 bits each, rows padded to 32
    // bits: the image's own layout.
    static bool zPixmapOf32Bits(const xcb_setup_t* setup, int depth)
    {
        // The first entry of this depth decides; a depth that is not listed is refused.
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
             xcb_format_next(&formats))
            if (formats.data->depth == depth)
                return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
        return false;
    }

    // Red, green and blue in the bytes where the image has them.
    static bool visualIsRgb(xcb_connection_t* connection, const xcb_setup_t* setup, xcb_window_t id)
    {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, id), nullptr);
        if (!attributes)
            return false;
        const xcb_visualid_t visual = attributes->visual;
        std::free(attributes);
        // The window's attributes give only the visual's number; its class and masks are found by
        // searching every screen and depth in the setup data.
        for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
                 xcb_depth_next(&depths))
                for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                     xcb_visualtype_next(&visuals))
                    if (visuals.data->visual_id == visual)
                        return visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                               visuals.data->red_mask == 0xff0000 &&
                               visuals.data->green_mask == 0xff00 &&
                               visuals.data->blue_mask == 0xff;
        return false;
    }

    // Can be called repeatedly: once connection_ is null there is nothing to free.
    void release()
    {
        // The connection goes with the application.
        if (connection_ && qGuiApp && !xcb_connection_has_error(connection_)) {
            xcb_free_gc(connection_, gc_);
            xcb_flush(connection_);
        }
        connection_ = nullptr;
    }

    // Owned by Qt and never closed here; null means no window is aimed at, and the other members
    // then count for nothing.
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    uint8_t depth_ = 0;
    size_t maxRequestBytes_ = 0;
    std::vector<uint8_t> rows_;
};

} // namespace

std::unique_ptr<TWindowPut> MakeWindowPut()
{
    return std::make_unique<XcbWindowPut>();
}
