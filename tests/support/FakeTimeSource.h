#pragma once

#include "platform/TimeSource.h"

#include <QDateTime>

// A clock the test sets and steps. Installed for its lifetime.
class FakeTimeSource final : public TimeSource
{
public:
    explicit FakeTimeSource(const QDateTime& start);
    ~FakeTimeSource() override;

    qint64 nowMSecs() const override { return now_; }
    void wakeAt(qint64 msecs, std::function<void()> wake) override;
    void cancelWake() override;

    void setNow(const QDateTime& t) { now_ = t.toMSecsSinceEpoch(); }
    // Moves the clock on, waking the pending request when its instant is reached.
    void advance(qint64 msecs);
    // The clock set to t: a pending wake is called at once, as a real one is.
    void setClock(const QDateTime& t);

    bool hasWake() const { return bool(wake_); }
    qint64 wakeDeadline() const { return deadline_; }

private:
    void fire();

    qint64 now_;
    qint64 deadline_ = 0;
    std::function<void()> wake_;
};
