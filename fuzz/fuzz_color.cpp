// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Name to colour on arbitrary text: a colour identifier's value, a number, or the
// error with the exact text; and every colour's name reads back as that colour.

#include "platform/values/Colors.h"
#include "platform/values/Error.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "property violated: %s\n%s\n", what, text.toUtf8().toHex(' ').constData());
    std::abort();
}

// The value text stands for by the rules alone: the first identifier equal to it
// (ASCII case ignored), a decimal within 32 bits, or "$" and up to eight hex digits.
std::optional<TColor> expected(const QString& text)
{
    for (const TColorIdent& ident : ColorIdents) {
        const QString name = QString::fromLatin1(ident.Name);
        bool same = name.size() == text.size();
        for (qsizetype i = 0; same && i < text.size(); ++i) {
            const char16_t a = text[i].unicode(), b = name[i].unicode();
            same = a == b || (a < 128 && b < 128 && QChar::toLower(a) == QChar::toLower(b));
        }
        if (same)
            return ident.Value;
    }
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("([+-]?)0*([0-9]+)")));
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("\\$([0-9A-Fa-f]{1,8})")));
    if (const auto m = decimal.match(text); m.hasMatch()) {
        const QString digits = m.captured(2);
        if (digits.size() > 10)
            return std::nullopt;
        qint64 v = digits.toLongLong();
        if (m.captured(1) == u"-")
            v = -v;
        if (v < INT32_MIN || v > INT32_MAX)
            return std::nullopt;
        return TColor(v);
    }
    if (const auto m = hex.match(text); m.hasMatch())
        return TColor(m.captured(1).toUInt(nullptr, 16));
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Odd-length inputs are read as UTF-16, so lone surrogates and any code unit occur.
    const QString text =
        size % 2 ? QString::fromUtf8(bytes)
                 : QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    const std::optional<TColor> want = expected(text);
    try {
        const TColor got = StringToColor(text);
        if (!want || *want != got)
            fail("text gave a colour the rules do not give", text);
    } catch (const EError& e) {
        if (want)
            fail("valid colour text refused", text);
        if (e.Message() !=
            QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"))
            fail("error text is not exact", e.Message());
    }

    if (size >= 4) {
        TColor c;
        std::memcpy(&c, data, sizeof c);
        if (StringToColor(ColorToString(c)) != c)
            fail("a colour's name does not read back", ColorToString(c));
    }
    return 0;
}
