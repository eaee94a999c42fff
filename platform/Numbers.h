// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

// Reads a 32-bit integer written as decimal with an optional sign, or as up to
// eight hexadecimal digits after "$" (taken as a bit pattern, so "$FFFFFFFF" is -1).
// With acceptC0x, a text longer than two characters that begins "0x" or "0X" is
// hexadecimal too. Anything else, or a decimal outside 32 bits, gives nothing.
std::optional<std::int32_t> ParseInt32(QStringView text, bool acceptC0x);
