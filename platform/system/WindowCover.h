// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <memory>
#include <optional>

class QWindow;

// The window system's half of the visibility probe: whether other windows cover
// a window completely, and whether it is on the screen at all. Only X11 tells
// that; elsewhere a window is never covered and nothing is known of the rest.
class TWindowCover
{
public:
    virtual ~TWindowCover() = default;

    // Watches this native window from now on, in place of any earlier one; a
    // window made anew is watched afresh and counts as uncovered until told.
    virtual void Watch(QWindow* handle) = 0;
    virtual bool Covered() const = 0;
    // Whether the window system has the watched window on the screen now (mapped,
    // and every window it lies in mapped too), asked of it at the call; nothing
    // when it cannot tell.
    virtual std::optional<bool> Viewable() const = 0;
};

// The cover watch this build has; changed runs whenever Covered() changes.
std::unique_ptr<TWindowCover> MakeWindowCover(std::function<void()> changed);
