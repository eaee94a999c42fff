// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

// Which prefixes mark a hexadecimal number.
enum class HexPrefix
{
    DollarOnly,  // "$FF"
    DollarOrC0x, // "$FF", and "0xFF" or "0XFF" in a text longer than two characters
};

// Whether the zeros before a hexadecimal number's first other digit count towards
// its eight digits: the settings file's numbers may have any number of them
// ("$0000000FF" is 255); a colour typed in the colour box may not.
enum class HexZeros
{
    Counted,
    NotCounted,
};

// Reads a 32-bit integer written as decimal with an optional sign, or as up to
// eight hexadecimal digits after a prefix (taken as a bit pattern, so "$FFFFFFFF"
// is -1). Anything else, or a decimal outside 32 bits, gives nothing.
std::optional<std::int32_t> ParseInt32(QStringView text, HexPrefix prefixes,
                                       HexZeros zeros = HexZeros::Counted);
