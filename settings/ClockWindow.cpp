// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/ClockWindow.h"

namespace {

TClockWindow* clockWindow = nullptr;

} // namespace

TClockWindow* ClockWindow()
{
    return clockWindow;
}

void SetClockWindow(TClockWindow* window)
{
    clockWindow = window;
}
