// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Marks the functions the clock runs every second, which the compiler then keeps
// side by side: after a second asleep, each code page a tick runs through is one
// more cache and address-translation miss.
#if defined(__GNUC__)
#define TOLVO_EACH_SECOND [[gnu::hot]]
#else
#define TOLVO_EACH_SECOND
#endif
