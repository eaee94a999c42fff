// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/FakeClockWindow.h"

// The settings routines find the window as they find the real one.
FakeClockWindow::FakeClockWindow()
{
    SetClockWindow(this);
}

FakeClockWindow::~FakeClockWindow()
{
    if (ClockWindow() == this)
        SetClockWindow(nullptr);
}
