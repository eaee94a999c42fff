#include "platform/SecondTimer.h"

#include "platform/TimeSource.h"

TSecondTimer::TSecondTimer(QObject* parent) : QObject(parent)
{}

TSecondTimer::~TSecondTimer()
{
    stop();
}

void TSecondTimer::start()
{
    active_ = true;
    deadline_ = NextSecondBoundary(TimeSource::current().nowMSecs());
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
    TimeSource::current().wakeAt(deadline_, [this] { wake(); });
}

void TSecondTimer::wake()
{
    if (!active_)
        return;
    const qint64 now = TimeSource::current().nowMSecs();
    // A timer that rounds may wake a little before the second begins: wait for it.
    // A clock set back by more than a second refreshes at once.
    if (now < deadline_ && deadline_ - now <= 1000) {
        arm();
        return;
    }
    // Armed before the handlers run, so a failing handler cannot stop the clock.
    deadline_ = NextSecondBoundary(now);
    arm();
    emit timeout();
}
