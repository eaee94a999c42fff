// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "settings/Settings.h"
#include "tests/support/FakeClockWindow.h"

// The two settings that the save-loop driver writes, 'A' and 'B'; every value
// differs, and so do the lengths of the lines.
inline void useSaveLoopRecord(char which, FakeClockWindow& window)
{
    Settings = TSettings();
    window.state = TWindowState::Normal;
    if (which == 'A') {
        Settings.MainColor = clRed;
        Settings.MainFont = QStringLiteral("Times New Roman");
        Settings.MainFontSize = 20;
        Settings.SaveOnExit = true;
        window.top = 10;
        window.left = 20;
        window.height = 81;
        window.width = 321;
    } else {
        Settings.MainColor = clLime;
        Settings.MainFont = QStringLiteral("Liberation Sans Narrow");
        Settings.MainFontSize = 144;
        Settings.MainFontColor = clBlack;
        window.top = 1000;
        window.left = 2000;
        window.height = 810;
        window.width = 3210;
    }
}
