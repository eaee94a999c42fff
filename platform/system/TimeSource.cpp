// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/TimeSource.h"
#include "platform/values/EachSecond.h"
#include "platform/values/Error.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

TOLVO_EACH_SECOND qint64 systemNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Calls the pending wake once; a wake that arrives with none pending is dropped.
class PendingWake
{
public:
    void set(TTimeSource::Waiter& waiter) { waiter_ = &waiter; }
    void clear() { waiter_ = nullptr; }
    TOLVO_EACH_SECOND void call(TTimeSource::Wake why)
    {
        if (TTimeSource::Waiter* waiter = std::exchange(waiter_, nullptr))
            waiter->Woken(why);
    }

private:
    TTimeSource::Waiter* waiter_ = nullptr;
};

// Sleeps until an absolute instant of CLOCK_REALTIME, so it wakes at the second
// itself rather than some milliseconds either side of it, and the kernel cancels
// the wait when the clock is set or the machine resumes. Set for a whole second,
// the timer goes on by itself to each second after it, so a wake asked for the
// second it comes to next costs no call to the kernel.
class TimerFdTimeSource final : public TTimeSource
{
public:
    explicit TimerFdTimeSource(int fd) : fd_(fd) {}
    ~TimerFdTimeSource() override { ::close(fd_); }

    TOLVO_EACH_SECOND qint64 NowMSecs() const override { return systemNow(); }

    TOLVO_EACH_SECOND void WakeAt(qint64 msecs, Waiter& waiter) override
    {
        // Made on first use, when the event loop it reports through exists.
        if (!notifier_)
            notifier_ = std::make_unique<Notifier>(*this);
        wake_.set(waiter);
        if (periodic_ && msecs == next_)
            return;
        itimerspec when = RealTimeExpiry(msecs);
        periodic_ = msecs > 0 && msecs % 1000 == 0;
        if (periodic_)
            when.it_interval.tv_sec = 1;
        next_ = msecs;
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) !=
            0) {
            periodic_ = false;
            QTimer::singleShot(0, notifier_.get(), [this] { wake_.call(Wake::Deadline); });
        }
    }

    void CancelWake() override
    {
        wake_.clear();
        periodic_ = false;
        const itimerspec off{};
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &off, nullptr);
    }

private:
    // Hears the timer expire straight from the event, rather than through the
    // notifier's two signals.
    class Notifier final : public QSocketNotifier
    {
    public:
        explicit Notifier(TimerFdTimeSource& source)
            : QSocketNotifier(source.fd_, QSocketNotifier::Read), source_(source)
        {}

    protected:
        TOLVO_EACH_SECOND bool event(QEvent* event) override
        {
            if (event->type() == QEvent::SockAct) {
                source_.readable();
                return true;
            }
            return QSocketNotifier::event(event);
        }

    private:
        TimerFdTimeSource& source_;
    };

    // Guarded inside rather than around the call: with the guard's landing pad
    // in the caller the compiler moved the caller's return among its rare
    // paths, a code page of its own each second.
    TOLVO_EACH_SECOND [[gnu::noinline]] void readable() noexcept
    {
        Guarded([this] { readExpiry(); });
    }

    TOLVO_EACH_SECOND void readExpiry()
    {
        std::uint64_t expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations) {
            // Each expiration was one second of the timer's.
            next_ += qint64(expirations) * 1000;
            wake_.call(Wake::Deadline);
        } else if (errno == ECANCELED) {
            periodic_ = false;
            wake_.call(Wake::ClockSet);
        }
    }

    int fd_;
    bool periodic_ = false; // expiring at next_, then each second after it
    qint64 next_ = 0;
    std::unique_ptr<Notifier> notifier_;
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

    void WakeAt(qint64 msecs, Waiter& waiter) override
    {
        wake_.set(waiter);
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

TOLVO_EACH_SECOND TTimeSource& TTimeSource::Current()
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

TOLVO_EACH_SECOND qint64 NextSecondBoundary(qint64 msecs)
{
    qint64 second = msecs / 1000;
    if (msecs % 1000 < 0)
        --second;
    return (second + 1) * 1000;
}

TOLVO_EACH_SECOND itimerspec RealTimeExpiry(qint64 msecs)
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
