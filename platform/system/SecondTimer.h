// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/system/TimeSource.h"

#include <QObject>
#include <QtGlobal>

// Fires at the start of each whole second of the real-time clock, so the text it
// refreshes changes with the clock's second; and at once when the clock is set.
class TSecondTimer : public QObject
{
    Q_OBJECT
public:
    // Who hears each firing: a plain call, straight from the wake, with no signal
    // or function object between the clock's wake and the handler.
    class Listener
    {
    public:
        virtual void OnTimer(TSecondTimer& timer) = 0;

    protected:
        ~Listener() = default;
    };

    explicit TSecondTimer(QObject* parent = nullptr);
    ~TSecondTimer() override;

    // The listener (not owned) outlives the timer or is taken away first.
    void SetListener(Listener* listener) { listener_ = listener; }

    void start();
    void stop();
    bool isActive() const { return active_; }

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
    Listener* listener_ = nullptr;
    bool active_ = false;
    qint64 deadline_ = 0;
};
