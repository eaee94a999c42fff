// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

class QImage;
class QRect;
class QWindow;

// The window system's half of the panel's straight drawing: a part of the
// window's backing store image sent to the window itself in one request, where
// Qt's flush would first cut it out as an image of its own. Only X11 has it;
// elsewhere nothing applies and Qt's flush stays.
class TWindowPut
{
public:
    virtual ~TWindowPut() = default;

    // Whether parts of image, the backing store's image of window, can be put to
    // window as they are: checked once for each window and image.
    virtual bool Aim(QWindow* window, const QImage& image) = 0;
    // Puts part of image (device pixels) to the same place of the window aimed
    // at, and sends it; false when it could not, for Qt's flush to do it.
    virtual bool Put(const QImage& image, const QRect& part) = 0;
};

// The put this build has.
std::unique_ptr<TWindowPut> MakeWindowPut();
