// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

class TPanel;

// Gives the clock panel its accessible name and lets assistive technology read
// the time when it asks, without announcing every change of the second; the
// clock window itself shows as a frame. The time read is timeNow() at the moment
// of asking: a minimized or covered clock leaves its caption as it was.
void MakeClockPanelAccessible(TPanel* panel, std::function<QString()> timeNow);
