// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/LocalZone.h"
#include "platform/values/EachSecond.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The file the C library reads the zone from for TZ (null when unset); empty
// when TZ names no file at all.
std::string zoneFile(const char* tz)
{
    if (!tz)
        return "/etc/localtime";
    if (*tz == '\0')
        tz = "Universal";
    else if (*tz == ':')
        ++tz;
    if (*tz == '\0')
        return {};
    if (*tz == '/')
        return tz;
    const char* folder = std::getenv("TZDIR");
    if (!folder || !*folder)
        folder = "/usr/share/zoneinfo";
    return std::string(folder) + '/' + tz;
}

// Hears when a zone file is written, replaced, removed or re-linked, through the
// folders that hold it and the file its links lead to: a zone change usually puts
// a new link in the file's place rather than writing the file.
class ZoneWatcher final : public QObject
{
public:
    ZoneWatcher(int fd, QObject* parent)
        : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }

    ~ZoneWatcher() override
    {
        notifier_.setEnabled(false);
        ::close(fd_);
    }

    // Watches file afresh; false when the folder that holds it cannot be watched.
    bool watch(const std::string& file)
    {
        for (const Watch& w : watches_)
            inotify_rm_watch(fd_, w.wd);
        watches_.clear();
        if (file.empty())
            return true;
        std::vector<std::string> files{file};
        char resolved[PATH_MAX];
        if (realpath(file.c_str(), resolved) && file != resolved)
            files.emplace_back(resolved);
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::size_t slash = files[i].rfind('/');
            const std::string folder = slash == std::string::npos ? std::string(".")
                                       : slash == 0               ? std::string("/")
                                                                  : files[i].substr(0, slash);
            const int wd = inotify_add_watch(fd_, folder.c_str(), Events);
            if (wd < 0) {
                if (i == 0)
                    return false;
                continue;
            }
            watches_.push_back({wd, files[i].substr(slash == std::string::npos ? 0 : slash + 1)});
        }
        return true;
    }

    // Whether the file changed since the last call.
    bool takeChanged() { return std::exchange(changed_, false); }
    bool changed() const { return changed_; }

private:
    static constexpr std::uint32_t Events = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                            IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                            IN_ONLYDIR;

    void readEvents()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (const char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->mask & IN_Q_OVERFLOW)
                    changed_ = true;
                for (const Watch& w : watches_) {
                    // No name: the folder itself went away.
                    if (event->wd == w.wd && (event->len == 0 || w.name == event->name))
                        changed_ = true;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
    }

    struct Watch
    {
        int wd;
        std::string name;
    };
    int fd_;
    QSocketNotifier notifier_;
    std::vector<Watch> watches_;
    bool changed_ = false;
};

// The seconds of one local minute that share one offset from UTC, from the first
// converted to the minute's last second. Seconds are only added within it, so a
// change of offset (at any second, even with seconds in the offsets) and a leap
// second (the 60th of a minute's end) still come from the C library.
struct Minute
{
    bool valid = false;
    std::time_t first = 0;
    std::time_t last = 0;
    std::tm fields{};

    // Once a minute.
    [[gnu::noinline]] void Learn(std::time_t secs, const std::tm& at)
    {
        valid = false;
        if (at.tm_sec < 0 || at.tm_sec >= 59)
            return;
        const std::time_t end = secs + (59 - at.tm_sec);
        std::tm last{};
        if (!localtime_r(&end, &last))
            return;
        // The same minute at the same offset at both ends: no change of offset
        // comes and goes within one minute.
        if (last.tm_sec != 59 || last.tm_min != at.tm_min || last.tm_hour != at.tm_hour ||
            last.tm_mday != at.tm_mday || last.tm_gmtoff != at.tm_gmtoff ||
            last.tm_isdst != at.tm_isdst)
            return;
        first = secs;
        this->last = end;
        fields = at;
        valid = true;
    }
};

struct Zone
{
    bool tzSet = false;
    std::string tz;                // TZ when the zone was last read
    bool unwatchable = true;       // for this TZ, nobody tells of a change
    bool noInotify = false;        // the kernel refused: not asked again each call
    QPointer<ZoneWatcher> watcher; // goes with the application object
    Minute minute;                 // of the zone as last read

    bool same(const char* now) const { return tzSet == (now != nullptr) && (!now || tz == now); }
};

Zone zone;

// Reads the zone afresh. The C library skips the file when TZ is set and the same
// as last time, so it is pointed elsewhere for a moment first.
void reread()
{
    if (zone.tzSet) {
        setenv("TZ", "UTC0", 1);
        tzset();
        setenv("TZ", zone.tz.c_str(), 1);
    }
    tzset();
}

void startWatching()
{
    zone.unwatchable = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (!zone.watcher) {
        if (zone.noInotify)
            return;
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            zone.noInotify = true;
            return;
        }
        zone.watcher = new ZoneWatcher(fd, app);
    }
    if (zone.watcher->watch(zoneFile(zone.tzSet ? zone.tz.c_str() : nullptr)))
        zone.unwatchable = false;
    zone.watcher->takeChanged();
}

// The zone read afresh where it may have changed, then secs converted by the C
// library, and its minute kept where the zone is watched.
void convert(const char* tz, std::time_t secs, std::tm& out)
{
    if (!zone.same(tz)) {
        zone.tzSet = tz != nullptr;
        zone.tz = tz ? tz : "";
        tzset();
        startWatching();
    } else if (zone.unwatchable || !zone.watcher) {
        tzset();
        if (!zone.watcher)
            startWatching();
    } else if (zone.watcher->takeChanged()) {
        // Watched afresh first: a change heard while reading is read next time.
        startWatching();
        reread();
    }
    zone.minute.valid = false;
    localtime_r(&secs, &out);
    // A zone nobody tells of a change is asked each time.
    if (!zone.unwatchable && zone.watcher)
        zone.minute.Learn(secs, out);
}

} // namespace

TOLVO_EACH_SECOND void LocalTime(std::time_t secs, std::tm& out)
{
    const char* tz = std::getenv("TZ");
    // Within the minute known to keep one offset, only the seconds move.
    const Minute& m = zone.minute;
    if (m.valid && secs >= m.first && secs <= m.last && zone.same(tz) && zone.watcher &&
        !zone.watcher->changed()) {
        out = m.fields;
        out.tm_sec += int(secs - m.first);
        return;
    }
    convert(tz, secs, out);
}

TOLVO_EACH_SECOND QStringView LocalTimeText(qint64 msecs, const TTimeFields& fields,
                                            TimeTextBuffer& buffer)
{
    qint64 secs = msecs / 1000;
    if (msecs % 1000 < 0)
        --secs;
    std::tm local{};
    LocalTime(std::time_t(secs), local);
    return WriteTimeText(local.tm_hour, local.tm_min, local.tm_sec, fields, buffer);
}
