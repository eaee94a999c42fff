/*
 * Reads the system clock and waits for one instant at a time with a single timer, unless another
 * source is installed in place of the system's.
 */
#include "platform/TimeSource.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace {

class SystemTimeSource final : public TimeSource
{
public:
    SystemTimeSource()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (wake_)
                wake_();
        });
    }

    qint64 nowMSecs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    void wakeAt(qint64 msecs, std::function<void()> wake) override
    {
        wake_ = std::move(wake);
        // An instant already past waits 0 ms; one more than a day away wakes early, after 86400000
        // ms, which still fits an int.
        timer_.start(int(std::clamp<qint64>(msecs - nowMSecs(), 0, 24 * 3600 * 1000)));
    }

    void cancelWake() override
    {
        timer_.stop();
        wake_ = nullptr;
    }

private:
    QTimer timer_;
    std::function<void()> wake_;
};

TimeSource* installed = nullptr;

} // namespace

TimeSource& TimeSource::current()
{
    if (installed)
        return *installed;
    static SystemTimeSource system;
    return system;
}

void TimeSource::install(TimeSource* source)
{
    installed = source;
}

qint64 NextSecondBoundary(qint64 msecs)
{
    // Division truncates towards zero, so -1500 gives -1 and needs the step down to -2 for the
    // boundary -1000.
    qint64 second = msecs / 1000;
    if (msecs % 1000 < 0)
        --second;
    return (second + 1) * 1000;
}
