#pragma once

#include <QtGlobal>
#include <functional>

// The one way the program reads the real-time clock and waits for it. Tests put a
// source of their own in its place to show any time or step the clock.
class TimeSource
{
public:
    virtual ~TimeSource() = default;

    // Milliseconds since the epoch, UTC.
    virtual qint64 nowMSecs() const = 0;

    // Calls wake once at (never before) the instant msecs, through the event loop;
    // replaces any earlier request. It may also call it early when the clock is set.
    virtual void wakeAt(qint64 msecs, std::function<void()> wake) = 0;
    virtual void cancelWake() = 0;

    // The source in use: the system's unless one was installed.
    static TimeSource& current();
    // Installs source (not owned); nullptr goes back to the system's.
    static void install(TimeSource* source);
};

// The first whole second strictly after msecs.
qint64 NextSecondBoundary(qint64 msecs);
