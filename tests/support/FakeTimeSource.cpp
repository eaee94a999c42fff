// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/FakeTimeSource.h"

// Keeps a time that moves only when told to, and at most one pending wake, which is delivered
// synchronously from the call that moves the time.
FakeTimeSource::FakeTimeSource(const QDateTime& start) : now_(start.toMSecsSinceEpoch())
{
    TTimeSource::Install(this);
}

FakeTimeSource::~FakeTimeSource()
{
    TTimeSource::Install(nullptr);
}

void FakeTimeSource::WakeAt(qint64 msecs, Waiter& waiter)
{
    deadline_ = msecs;
    waiter_ = &waiter;
}

void FakeTimeSource::CancelWake()
{
    waiter_ = nullptr;
}

void FakeTimeSource::fire(Wake why)
{
    // Cleared before the call, so a new WakeAt() made inside Woken() is kept.
    std::exchange(waiter_, nullptr)->Woken(why);
}

void FakeTimeSource::advance(qint64 msecs)
{
    const qint64 target = now_ + msecs;
    while (waiter_ && deadline_ <= target) {
        // A deadline already past does not turn the time back. From 1000, advance(500) with a
        // deadline of 1200 wakes at 1200 and ends at 1500.
        now_ = std::max(now_, deadline_);
        fire(Wake::Deadline);
    }
    now_ = target;
}

void FakeTimeSource::setClock(const QDateTime& t)
{
    setClockMSecs(t.toMSecsSinceEpoch());
}

void FakeTimeSource::setClockMSecs(qint64 msecs)
{
    now_ = msecs;
    if (waiter_)
        fire(Wake::ClockSet);
}

void FakeTimeSource::wakeEarly(qint64 msecs)
{
    if (!waiter_)
        return;
    now_ = deadline_ - msecs;
    fire(Wake::Deadline);
}
