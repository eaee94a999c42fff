// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/TimeText.h"

#include <QStringView>
#include <QtGlobal>

#include <ctime>

// secs since the epoch as the local time of the zone in force: the one TZ names,
// else the system's (/etc/localtime).
//
// A conversion through Qt calls tzset() each time, which looks at the zone file on
// every tick. Here the zone is read once and again only when TZ changes or the
// zone file's folder says the file changed (inotify, heard through the event loop:
// no wake-up of its own). Without an application object, or where the folder
// cannot be watched, the zone is read on every call as before. Between reads, the
// C library converts once a minute: the seconds of a minute that keeps one offset
// are counted on from its first. Main thread only.
void LocalTime(std::time_t secs, std::tm& out);

// The text of the local time at msecs since the epoch.
QStringView LocalTimeText(qint64 msecs, const TTimeFields& fields, TimeTextBuffer& buffer);
