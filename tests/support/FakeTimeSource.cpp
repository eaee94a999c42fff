// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/FakeTimeSource.h"

FakeTimeSource::FakeTimeSource(const QDateTime& start) : now_(start.toMSecsSinceEpoch())
{
    TTimeSource::Install(this);
}

FakeTimeSource::~FakeTimeSource()
{
    TTimeSource::Install(nullptr);
}

void FakeTimeSource::WakeAt(qint64 msecs, WakeFunction wake)
{
    deadline_ = msecs;
    wake_ = std::move(wake);
}

void FakeTimeSource::CancelWake()
{
    wake_ = nullptr;
}

void FakeTimeSource::fire(Wake why)
{
    auto wake = std::exchange(wake_, nullptr);
    wake(why);
}

void FakeTimeSource::advance(qint64 msecs)
{
    const qint64 target = now_ + msecs;
    while (wake_ && deadline_ <= target) {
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
    if (wake_)
        fire(Wake::ClockSet);
}

void FakeTimeSource::wakeEarly(qint64 msecs)
{
    if (!wake_)
        return;
    now_ = deadline_ - msecs;
    fire(Wake::Deadline);
}
