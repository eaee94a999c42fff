// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/Colors.h"

#include "platform/values/Error.h"
#include "platform/values/Numbers.h"

#include <QGuiApplication>
#include <QPalette>

// Converts colours between 32-bit values, text and QColor. This table serves both directions: text
// is compared with its names before it is parsed as a number, and a value is looked up here before
// it is printed as hex. A system colour is a negative value whose low byte is its number;
// ColorToRGB turns it into 0x00BBGGRR through a palette, and ToQColor does that before it splits
// the bytes.
const TColorIdent ColorIdents[ColorIdentCount] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {SystemColor(0), "clScrollBar"},
    {SystemColor(1), "clBackground"},
    {SystemColor(2), "clActiveCaption"},
    {SystemColor(3), "clInactiveCaption"},
    {SystemColor(4), "clMenu"},
    {SystemColor(5), "clWindow"},
    {SystemColor(6), "clWindowFrame"},
    {SystemColor(7), "clMenuText"},
    {SystemColor(8), "clWindowText"},
    {SystemColor(9), "clCaptionText"},
    {SystemColor(10), "clActiveBorder"},
    {SystemColor(11), "clInactiveBorder"},
    {SystemColor(12), "clAppWorkSpace"},
    {SystemColor(13), "clHighlight"},
    {SystemColor(14), "clHighlightText"},
    {SystemColor(15), "clBtnFace"},
    {SystemColor(16), "clBtnShadow"},
    {SystemColor(17), "clGrayText"},
    {SystemColor(18), "clBtnText"},
    {SystemColor(19), "clInactiveCaptionText"},
    {SystemColor(20), "clBtnHighlight"},
    {SystemColor(21), "cl3DDkShadow"},
    {SystemColor(22), "cl3DLight"},
    {SystemColor(23), "clInfoText"},
    {SystemColor(24), "clInfoBk"},
    {clNone, "clNone"},
};

namespace {

bool equalsIgnoringAsciiCase(const QString& text, const char* name)
{
    qsizetype i = 0;
    for (; name[i]; ++i) {
        if (i >= text.size())
            return false;
        char16_t a = text[i].unicode();
        char16_t b = char16_t(name[i]);
        if (a >= 'A' && a <= 'Z')
            a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        if (a != b)
            return false;
    }
    // Rejects text that merely starts with the name: "clRedX" gets here with i = 5 and size 6.
    return i == text.size();
}

QColor systemColor(int n, const QPalette& p)
{
    using R = QPalette::ColorRole;
    // Indexed by n unchecked, so n must be 0 to 24, which ColorToRGB ensures. Entries 1 and 17
    // only keep the count; the two cases below answer for them.
    static constexpr R roles[SystemColorCount] = {
        R::Window, R::NoRole, R::Highlight,  R::Dark,        R::Window,
        R::Base,   R::Shadow, R::WindowText, R::Text,        R::HighlightedText,
        R::Button, R::Button, R::Dark,       R::Highlight,   R::HighlightedText,
        R::Button, R::Dark,   R::Text,       R::ButtonText,  R::Midlight,
        R::Light,  R::Shadow, R::Midlight,   R::ToolTipText, R::ToolTipBase,
    };
    if (n == 1) // the desktop background has no palette role
        return QColor(58, 110, 165);
    if (n == 17)
        return p.color(QPalette::Disabled, R::Text);
    return p.color(QPalette::Active, roles[n]);
}

} // namespace

TColor StringToColor(const QString& text)
{
    for (const TColorIdent& ident : ColorIdents)
        if (equalsIgnoringAsciiCase(text, ident.Name))
            return ident.Value;
    if (const auto value = ParseInt32(text, HexPrefix::DollarOnly))
        return *value;
    throw EError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QString ColorToString(TColor color)
{
    for (const TColorIdent& ident : ColorIdents)
        if (ident.Value == color)
            return QString::fromLatin1(ident.Name);
    // Cast to unsigned so that a negative value prints as its bit pattern: -1 gives "$FFFFFFFF".
    return QStringLiteral("$%1").arg(std::uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor ColorToRGB(TColor color, const QPalette& palette)
{
    // clNone is positive and passes unchanged; ToQColor then reads its low three bytes, which make
    // white.
    if (color >= 0)
        return color;
    // 0x80000005 gives 5. A negative value whose low byte is above 24, such as -1 with 255,
    // becomes black instead of reaching past the role table.
    const int n = int(std::uint32_t(color) & 0xFF);
    if (n >= SystemColorCount)
        return clBlack;
    return FromQColor(systemColor(n, palette));
}

TColor ColorToRGB(TColor color)
{
    return ColorToRGB(color, QGuiApplication::palette());
}

QColor ToQColor(TColor color)
{
    const std::uint32_t c = std::uint32_t(ColorToRGB(color));
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Red goes in the low byte: QColor(58, 110, 165) gives 0xA56E3A. The top byte stays 0, so the
    // result is never taken for a system colour; alpha is dropped.
    return TColor(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}
