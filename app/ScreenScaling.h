// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Screens up to one and a half times the usual density keep one device pixel to
// each of Qt's pixels, their density carried by the logical DPI alone, which the
// fonts and the dialogs' layout follow: the layout is then rounded to whole
// pixels once. (Scaled by 1.25, Qt would round each size to its own pixels
// first, and the dialogs would come out a pixel too large.) Denser screens are
// scaled by a whole factor. An explicit QT_SCALE_FACTOR_ROUNDING_POLICY wins.
// Call before the application object exists.
void ScaleScreensByWholeFactors();
