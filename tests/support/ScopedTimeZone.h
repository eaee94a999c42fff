// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The process's local time zone set to zone (a tz database name such as
// "Asia/Tokyo") for the object's lifetime; the zone before it comes back after.
// The C library reads TZ again at once, so local time follows at the next look.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const QByteArray& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Whether the system has this zone's rules: without them the C library
    // quietly takes UTC, which would make any test of the zone pass or fail for
    // the wrong reason.
    static bool known(const QByteArray& zone);

private:
    QByteArray previous_;
    bool wasSet_;
};
