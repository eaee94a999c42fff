// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/RawFiles.h"

#include <algorithm>

#include <dirent.h>

namespace RawFiles {

// Handles text and folder names as plain bytes, one function encoding UTF-16 by hand and the other
// listing names undecoded.
QByteArray utf16WithMark(const QString& text, bool littleEndian)
{
    QByteArray out;
    for (const QChar c : QString(QChar(0xFEFF)) + text) {
        // The mark is split like any other character, so U+FEFF becomes FF FE in little-endian
        // order and FE FF otherwise.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

QByteArrayList entryNames(const QByteArray& folder)
{
    QByteArrayList found;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                found += e->d_name;
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace RawFiles
