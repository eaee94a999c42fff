// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/WindowCover.h"

namespace {

// Without X11's library nothing tells of a covering window.
class NoWindowCover : public TWindowCover
{
public:
    void Watch(QWindow*) override {}
    bool Covered() const override { return false; }
    std::optional<bool> Viewable() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<TWindowCover> MakeWindowCover(std::function<void()>)
{
    return std::make_unique<NoWindowCover>();
}
