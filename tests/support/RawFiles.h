// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// Files as bytes, where Qt's text would change what a test means to see.
namespace RawFiles {

// The text as an editor saves "Unicode": UTF-16 with a byte-order mark, in either
// byte order. A lone surrogate stays as it is.
QByteArray utf16WithMark(const QString& text, bool littleEndian);

// A folder's entries by their bytes, sorted; QDir cannot give names that are not
// UTF-8.
QByteArrayList entryNames(const QByteArray& folder);

} // namespace RawFiles
