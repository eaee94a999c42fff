// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/system/TimeSource.h"

#include <QObject>
#include <QtGlobal>

#include <functional>

// Fires at the start of each whole second of the real-time clock, so the text it
// refreshes changes with the clock's second; and at once when the clock is set.
class TSecondTimer : public QObject
{
    Q_OBJECT
public:
    explicit TSecondTimer(QObject* parent = nullptr);
    ~TSecondTimer() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

    // Called at each firing, straight from the wake: no signal between the
    // clock's wake and the handler, once a second.
    std::function<void()> OnTimer;

private:
    // Hears the time source for the timer.
    class Waiter final : public TTimeSource::Waiter
    {
    public:
        explicit Waiter(TSecondTimer& timer) : timer_(timer) {}
        void Woken(TTimeSource::Wake why) override;

    private:
        TSecondTimer& timer_;
    };

    void arm();
    void woken(TTimeSource::Wake why);

    Waiter waiter_{*this};
    bool active_ = false;
    qint64 deadline_ = 0;
};
