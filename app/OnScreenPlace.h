// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window whose outer bounds are at topLeft with size opens: where it is
// when any part of it lies on one of the screens, else centred on the primary
// screen's free area (its top-left corner kept on that area), keeping its size.
// A point and a size, not a rectangle: a stored place may lie anywhere in the
// 32-bit range, where a rectangle's right edge would overflow.
QPoint OnScreenPlace(QPoint topLeft, QSize size, const QList<QRect>& screens,
                     const QRect& primaryArea);
