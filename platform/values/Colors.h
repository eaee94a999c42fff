// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

class QPalette;

// A colour as the settings file stores it: 0x00BBGGRR, or 0x80000000 + n for the
// desktop's system colour number n (0 to 24), or clNone.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor SystemColor(int n)
{
    return TColor(0x80000000u + std::uint32_t(n));
}
constexpr int SystemColorCount = 25;
constexpr TColor clBtnFace = SystemColor(15);

// The 16 named colours and the system colours, in the order name lookups search them.
struct TColorIdent
{
    TColor Value;
    const char* Name;
};
constexpr int ColorIdentCount = 42;
constexpr int NamedColorCount = 16; // the first rows: the colours offered by name
extern const TColorIdent ColorIdents[ColorIdentCount];

// The first identifier equal to text (ASCII case ignored), else the text read as a
// decimal or "$" hexadecimal integer; raises EError "'text' is not a valid integer value".
TColor StringToColor(const QString& text);

// The first identifier with this value, else "$" and eight upper-case hex digits.
QString ColorToString(TColor color);

// A system colour's present value from the palette; other values unchanged.
TColor ColorToRGB(TColor color, const QPalette& palette);
TColor ColorToRGB(TColor color); // with the application's palette

QColor ToQColor(TColor color); // resolved with the application's palette
TColor FromQColor(const QColor& color);
