// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/X11Window.h"

// Without X11's library there is no X11 to ask.
namespace X11Window {

xcb_connection_t* Connection()
{
    return nullptr;
}

uint32_t NativeId(QWindow*)
{
    return 0;
}

uint32_t Atom(const char*)
{
    return 0;
}

std::optional<QList<uint32_t>> Read32(uint32_t, uint32_t, uint32_t)
{
    return std::nullopt;
}

std::optional<QMargins> FrameExtents(uint32_t)
{
    return std::nullopt;
}

void Write32(uint32_t, uint32_t, uint32_t, const QList<uint32_t>&)
{}

void SetBackground(uint32_t, uint32_t)
{}

std::optional<QMargins> RequestFrameExtents(uint32_t, int)
{
    return std::nullopt;
}

} // namespace X11Window
