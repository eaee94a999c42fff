// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/TimeSource.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

qint64 systemNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Calls the pending wake once; a wake that arrives with none pending is dropped.
class PendingWake
{
public:
    void set(TTimeSource::WakeFunction wake) { wake_ = std::move(wake); }
    void clear() { wake_ = nullptr; }
    void call(TTimeSource::Wake why)
    {
        if (auto wake = std::exchange(wake_, nullptr))
            wake(why);
    }

private:
    TTimeSource::WakeFunction wake_;
};

// Sleeps until an absolute instant of CLOCK_REALTIME, so it wakes at the second
// itself rather than some milliseconds either side of it, and the kernel cancels
// the wait when the clock is set or the machine resumes.
class TimerFdTimeSource final : public TTimeSource
{
public:
    explicit TimerFdTimeSource(int fd) : fd_(fd) {}
    ~TimerFdTimeSource() override { ::close(fd_); }

    qint64 NowMSecs() const override { return systemNow(); }

    void WakeAt(qint64 msecs, WakeFunction wake) override
    {
        // Made on first use, when the event loop it reports through exists.
        if (!notifier_) {
            notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readable(); });
        }
        wake_.set(std::move(wake));
        const itimerspec when = RealTimeExpiry(msecs);
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0)
            QTimer::singleShot(0, notifier_.get(), [this] { wake_.call(Wake::Deadline); });
    }

    void CancelWake() override
    {
        wake_.clear();
        const itimerspec off{};
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &off, nullptr);
    }

private:
    void readable()
    {
        std::uint64_t expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations)
            wake_.call(Wake::Deadline);
        else if (errno == ECANCELED)
            wake_.call(Wake::ClockSet);
    }

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    PendingWake wake_;
};

// Where there is no timerfd: a millisecond timer on the monotonic clock. It cannot
// hear the clock being set; the second timer notices on its next wake.
class QTimerTimeSource final : public TTimeSource
{
public:
    QTimerTimeSource()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { wake_.call(Wake::Deadline); });
    }

    qint64 NowMSecs() const override { return systemNow(); }

    void WakeAt(qint64 msecs, WakeFunction wake) override
    {
        wake_.set(std::move(wake));
        // The clock reads in whole milliseconds: one more keeps the wake from
        // landing just before the instant.
        const qint64 wait = msecs - NowMSecs() + 1;
        timer_.start(int(std::clamp<qint64>(wait, 0, 24 * 3600 * 1000)));
    }

    void CancelWake() override
    {
        timer_.stop();
        wake_.clear();
    }

private:
    QTimer timer_;
    PendingWake wake_;
};

TTimeSource* installed = nullptr;

} // namespace

std::unique_ptr<TTimeSource> CreateTimerFdTimeSource()
{
    const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TimerFdTimeSource>(fd);
}

std::unique_ptr<TTimeSource> CreateQTimerTimeSource()
{
    return std::make_unique<QTimerTimeSource>();
}

TTimeSource& TTimeSource::Current()
{
    if (installed)
        return *installed;
    static const std::unique_ptr<TTimeSource> system = [] {
        auto source = CreateTimerFdTimeSource();
        return source ? std::move(source) : CreateQTimerTimeSource();
    }();
    return *system;
}

void TTimeSource::Install(TTimeSource* source)
{
    installed = source;
}

qint64 NextSecondBoundary(qint64 msecs)
{
    qint64 second = msecs / 1000;
    if (msecs % 1000 < 0)
        --second;
    return (second + 1) * 1000;
}

itimerspec RealTimeExpiry(qint64 msecs)
{
    itimerspec when{};
    if (msecs <= 0) {
        when.it_value.tv_nsec = 1;
    } else {
        when.it_value.tv_sec = time_t(msecs / 1000);
        when.it_value.tv_nsec = long(msecs % 1000) * 1000000L;
    }
    return when;
}

TSecondDeadline NextSecondDeadline(qint64 msecs)
{
    const qint64 second = NextSecondBoundary(msecs);
    return {second, RealTimeExpiry(second)};
}
