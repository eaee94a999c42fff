// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SecondTimer.h"

TSecondTimer::TSecondTimer(QObject* parent) : QObject(parent)
{}

TSecondTimer::~TSecondTimer()
{
    stop();
}

void TSecondTimer::start()
{
    active_ = true;
    deadline_ = NextSecondDeadline(TimeSource::current().nowMSecs()).msecs;
    arm();
}

void TSecondTimer::stop()
{
    if (active_)
        TimeSource::current().cancelWake();
    active_ = false;
}

void TSecondTimer::arm()
{
    TimeSource::current().wakeAt(deadline_, [this](TimeSource::Wake why) { wake(why); });
}

void TSecondTimer::wake(TimeSource::Wake why)
{
    if (!active_)
        return;
    const qint64 now = TimeSource::current().nowMSecs();
    // A wake just before the second would show the old second again: wait for it.
    // A clock found more than a second behind the deadline was set back, by a
    // source that could not say so: refresh at once, as for a clock set.
    if (why == TimeSource::Wake::Deadline && now < deadline_ && deadline_ - now <= 1000) {
        arm();
        return;
    }
    // Armed before the handlers run, so a failing handler cannot stop the clock.
    deadline_ = NextSecondDeadline(now).msecs;
    arm();
    emit timeout();
}
