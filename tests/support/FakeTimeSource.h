// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/system/TimeSource.h"

#include <QDateTime>

// A clock the test sets and steps. Installed for its lifetime.
class FakeTimeSource final : public TTimeSource
{
public:
    explicit FakeTimeSource(const QDateTime& start);
    ~FakeTimeSource() override;

    qint64 NowMSecs() const override { return now_; }
    void WakeAt(qint64 msecs, Waiter& waiter) override;
    void CancelWake() override;

    void setNow(const QDateTime& t) { now_ = t.toMSecsSinceEpoch(); }
    void setNowMSecs(qint64 msecs) { now_ = msecs; }
    // Moves the clock on, waking the pending request when its instant is reached.
    void advance(qint64 msecs);
    // The clock set to t: a pending wake is called at once with Wake::ClockSet, as
    // the system's is.
    void setClock(const QDateTime& t);
    void setClockMSecs(qint64 msecs);
    // A timer that rounds: the pending wake called msecs before its instant.
    void wakeEarly(qint64 msecs);

    bool hasWake() const { return waiter_ != nullptr; }
    qint64 wakeDeadline() const { return deadline_; }

private:
    void fire(Wake why);

    qint64 now_;
    qint64 deadline_ = 0;
    Waiter* waiter_ = nullptr;
};
