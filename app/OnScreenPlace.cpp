// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/OnScreenPlace.h"

#include <algorithm>

QPoint OnScreenPlace(QPoint topLeft, QSize size, const QList<QRect>& screens,
                     const QRect& primaryArea)
{
    // In 64 bits: stored bounds may lie anywhere in the 32-bit range.
    const qint64 left = topLeft.x(), top = topLeft.y();
    const qint64 right = left + std::max(size.width(), 1);
    const qint64 bottom = top + std::max(size.height(), 1);
    for (const QRect& s : screens) {
        const qint64 sRight = qint64(s.x()) + s.width(), sBottom = qint64(s.y()) + s.height();
        if (std::max<qint64>(left, s.x()) < std::min(right, sRight) &&
            std::max<qint64>(top, s.y()) < std::min(bottom, sBottom))
            return topLeft;
    }
    // Centred as it is drawn: a size below nothing is drawn at its least.
    const qint64 x =
        primaryArea.x() + std::max<qint64>(0, (primaryArea.width() - (right - left)) / 2);
    const qint64 y =
        primaryArea.y() + std::max<qint64>(0, (primaryArea.height() - (bottom - top)) / 2);
    return {int(x), int(y)};
}
