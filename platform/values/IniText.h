// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The profile-file format on raw bytes, with no file access. Reading and writing
// here never touch a byte of a line they do not own.
namespace IniText {

// The value of key in the first section named section (both ASCII case-insensitive),
// trimmed and with one outer pair of matching quotes removed; nothing when absent.
std::optional<QByteArray> Read(QByteArrayView file, QByteArrayView section, QByteArrayView key);

// The file with key set to value: its line replaced in place, or added after the
// section's last non-blank line, or a new section appended at the end.
// value must not hold a line break.
QByteArray Write(QByteArrayView file, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value);

} // namespace IniText
