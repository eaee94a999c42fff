// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>
#include <ctime>
#include <memory>

// The one way the program reads the real-time clock and waits for it. Tests put a
// source of their own in its place to show any time or step the clock.
class TTimeSource
{
public:
    // Why a wake came: its instant was reached, or the clock was set (or the
    // machine resumed), so the instant may not have been reached at all.
    enum class Wake
    {
        Deadline,
        ClockSet
    };
    // Who a wake is for: a plain call, so a tick goes through no function object.
    class Waiter
    {
    public:
        virtual void Woken(Wake why) = 0;

    protected:
        ~Waiter() = default;
    };

    virtual ~TTimeSource() = default;

    // Milliseconds since the epoch, UTC.
    virtual qint64 NowMSecs() const = 0;

    // Calls waiter once, through the event loop, at (never before) the instant
    // msecs of the real-time clock, or earlier with Wake::ClockSet when the clock
    // is set. Replaces any earlier request. The waiter outlives the request.
    virtual void WakeAt(qint64 msecs, Waiter& waiter) = 0;
    virtual void CancelWake() = 0;

    // The source in use: the system's unless one was installed.
    static TTimeSource& Current();
    // Installs source (not owned); nullptr goes back to the system's.
    static void Install(TTimeSource* source);
};

// The system's sources: a timerfd on the real-time clock that also hears the clock
// being set (nullptr where the kernel has none), and a precise QTimer that hears
// nothing of it.
std::unique_ptr<TTimeSource> CreateTimerFdTimeSource();
std::unique_ptr<TTimeSource> CreateQTimerTimeSource();

// The first whole second strictly after msecs.
qint64 NextSecondBoundary(qint64 msecs);

// msecs as the absolute expiry of a one-shot timer on the real-time clock. An
// all-zero expiry would disarm the timer and a negative one is refused, so anything
// up to the epoch becomes its first nanosecond: long past, it expires at once.
itimerspec RealTimeExpiry(qint64 msecs);
