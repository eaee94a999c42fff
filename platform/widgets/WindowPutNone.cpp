// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/WindowPut.h"

namespace {

// Without X11's library Qt's flush does it all.
class NoWindowPut : public TWindowPut
{
public:
    bool Aim(QWindow*, const QImage&) override { return false; }
    bool Put(const QImage&, const QRect&) override { return false; }
};

} // namespace

std::unique_ptr<TWindowPut> MakeWindowPut()
{
    return std::make_unique<NoWindowPut>();
}
