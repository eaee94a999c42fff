// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/Numbers.h"

namespace {

// Turns text into 32-bit integers and gives nothing if any character does not fit. ParseInt32
// picks the reader by prefix and hands over the text after it; whatever has no hex prefix goes to
// the decimal reader. A sign therefore works only with decimals: "-$1" is read as decimal and
// fails at the "$".
std::optional<std::int32_t> parseHex(QStringView digits, HexZeros zeros)
{
    if (digits.isEmpty())
        return std::nullopt;
    // Leaves the last digit, so "$000" still reads as 0.
    while (zeros == HexZeros::NotCounted && digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        std::uint32_t d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return std::nullopt;
        // Eight digits of 4 bits fill the 32 bits exactly, so no digit is shifted out.
        value = (value << 4) | d;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parseDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
        // Checked at each digit so that a long text cannot overflow 64 bits. The 1 more admits
        // 2147483648, valid only after "-"; the range test below rejects it otherwise.
        if (value > std::int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> ParseInt32(QStringView text, HexPrefix prefixes, HexZeros zeros)
{
    if (text.startsWith(u'$'))
        return parseHex(text.mid(1), zeros);
    if (prefixes == HexPrefix::DollarOrC0x && text.size() > 2 && text[0] == u'0' &&
        (text[1] == u'x' || text[1] == u'X'))
        return parseHex(text.mid(2), zeros);
    return parseDecimal(text);
}
