#include "tests/support/FakeTimeSource.h"

FakeTimeSource::FakeTimeSource(const QDateTime& start) : now_(start.toMSecsSinceEpoch())
{
    TimeSource::install(this);
}

FakeTimeSource::~FakeTimeSource()
{
    TimeSource::install(nullptr);
}

void FakeTimeSource::wakeAt(qint64 msecs, std::function<void()> wake)
{
    deadline_ = msecs;
    wake_ = std::move(wake);
}

void FakeTimeSource::cancelWake()
{
    wake_ = nullptr;
}

void FakeTimeSource::fire()
{
    auto wake = std::exchange(wake_, nullptr);
    wake();
}

void FakeTimeSource::advance(qint64 msecs)
{
    const qint64 target = now_ + msecs;
    while (wake_ && deadline_ <= target) {
        now_ = std::max(now_, deadline_);
        fire();
    }
    now_ = target;
}

void FakeTimeSource::setClock(const QDateTime& t)
{
    now_ = t.toMSecsSinceEpoch();
    if (wake_)
        fire();
}
