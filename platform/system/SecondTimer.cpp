// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SecondTimer.h"
#include "platform/values/EachSecond.h"
#include "platform/values/Error.h"

TSecondTimer::TSecondTimer(QObject* parent) : QObject(parent)
{}

TSecondTimer::~TSecondTimer()
{
    stop();
}

void TSecondTimer::start()
{
    active_ = true;
    deadline_ = NextSecondBoundary(TTimeSource::Current().NowMSecs());
    arm();
}

void TSecondTimer::stop()
{
    if (active_)
        TTimeSource::Current().CancelWake();
    active_ = false;
}

TOLVO_EACH_SECOND void TSecondTimer::arm()
{
    TTimeSource::Current().WakeAt(deadline_, waiter_);
}

TOLVO_EACH_SECOND void TSecondTimer::Waiter::Woken(TTimeSource::Wake why)
{
    timer_.woken(why);
}

TOLVO_EACH_SECOND void TSecondTimer::woken(TTimeSource::Wake why)
{
    if (!active_)
        return;
    const qint64 now = TTimeSource::Current().NowMSecs();
    // A wake just before the second would show the old second again: wait for it.
    // A clock found more than a second behind the deadline was set back, by a
    // source that could not say so: refresh at once, as for a clock set.
    if (why == TTimeSource::Wake::Deadline && now < deadline_ && deadline_ - now <= 1000) {
        arm();
        return;
    }
    // Armed before the handlers run, so a failing handler cannot stop the clock.
    deadline_ = NextSecondBoundary(now);
    arm();
    if (listener_)
        Guarded([this] { listener_->OnTimer(*this); });
}
