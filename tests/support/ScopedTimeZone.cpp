// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/ScopedTimeZone.h"

#include <QFile>

#include <cstdlib>
#include <ctime>

namespace {

// Switches the process's TZ variable for an object's lifetime, with tzset making the C library
// take up each change. The constructor saves the old state first, and the destructor hands it back
// here, null meaning unset.
void setZone(const QByteArray* zone)
{
    if (zone)
        setenv("TZ", zone->constData(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace

ScopedTimeZone::ScopedTimeZone(const QByteArray& zone)
    : previous_(qgetenv("TZ")), wasSet_(qEnvironmentVariableIsSet("TZ"))
{
    setZone(&zone);
}

ScopedTimeZone::~ScopedTimeZone()
{
    // An empty TZ means UTC while an unset one means the system's zone, so the saved text alone
    // could not tell them apart.
    setZone(wasSet_ ? &previous_ : nullptr);
}

bool ScopedTimeZone::known(const QByteArray& zone)
{
    const QByteArray dir =
        qEnvironmentVariableIsSet("TZDIR") ? qgetenv("TZDIR") : QByteArray("/usr/share/zoneinfo");
    return QFile::exists(QFile::decodeName(dir + '/' + zone));
}
