// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/Main.h"
#include "dialogs/Options.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"

// The clock window and its Options dialog in a configuration folder of their
// own, with the clock standing at 14:05:09.
struct OptionsFixture
{
    TempConfig config;
    FakeTimeSource time{QDateTime(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC)};
    TfrmMain main;
    TfrmOptions options;
};
