// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Starts a clock program and watches it from outside, through the X server: when
// its window is first painted, when the picture changes after each second of the
// real-time clock, and what the process costs meanwhile (from /proc). Prints one
// line of JSON.
//
// observe [--warmup S] [--measure S] [--cover S] [--minimize S] [--server-pid PID] -- program
// args...

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Wall-clock time, used wherever an instant is set against the whole seconds a clock shows: the
// measured span, the first paint and each picture change. Durations and deadlines take monoNow()
// instead, except for the measured span, whose ends must be comparable with those seconds.
double realNow()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Not affected by setting the system clock, so deadlines and waits keep their length. Its values
// mean something only as differences, never against those of realNow().
double monoNow()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Xlib's default handler ends the process on a protocol error. The watched windows belong to
// another process and may vanish between an event and the request that follows it, so errors are
// dropped here and callers look at the return values instead.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// What the kernel counted for a process: its threads' time on a CPU and how often
// they went to sleep (each sleep ends in a wake-up).
struct ProcSample
{
    // The CPU time and the sleeps are running totals, so only the difference of two samples tells
    // what a span cost; the resident memory is the value at the moment of sampling.
    double cpuSeconds = 0;
    long sleeps = 0;
    long rssKiB = 0;
};

// A file that cannot be opened gives an empty string, so a thread that ends between the listing
// and the reading adds nothing to the sums.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the number after the first occurrence of name, or 0 when it is absent. strtol skips the
// blanks before the number and stops at a unit: "VmRSS:   5120 kB" gives 5120.
long statusField(const std::string& status, const char* name)
{
    const auto at = status.find(name);
    if (at == std::string::npos)
        return 0;
    return std::strtol(status.c_str() + at + std::strlen(name), nullptr, 10);
}

ProcSample sample(pid_t pid)
{
    ProcSample s;
    const std::string base = "/proc/" + std::to_string(pid);
    s.rssKiB = statusField(readText(base + "/status"), "VmRSS:");
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* e = readdir(tasks)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string task = base + "/task/" + e->d_name;
            // The first number in schedstat is the time spent on a CPU in nanoseconds, and strtod
            // stops at the blank after it: "250000000 1200 40" adds 0.25 s.
            s.cpuSeconds += std::strtod(readText(task + "/schedstat").c_str(), nullptr) * 1e-9;
            // This name is also the tail of "nonvoluntary_ctxt_switches:". The kernel writes the
            // voluntary line first, and statusField() takes the first match, so the right one is
            // read.
            s.sleeps += statusField(readText(task + "/status"), "voluntary_ctxt_switches:");
        }
        closedir(tasks);
    }
    return s;
}

// A window's picture reduced to what the event loop compares. When ok is false the window could
// not be read, and the other two fields say nothing about it.
struct Image
{
    bool ok = false;
    bool uniform = true;
    std::uint64_t hash = 0;
};

Image grab(Display* dpy, Window w)
{
    Image result;
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth))
        return result;
    // Fails when the window is not viewable or reaches outside the screen. The null result then
    // leaves ok false and the caller passes over the event.
    XImage* image = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return result;
    result.ok = true;
    std::uint64_t h = 1469598103934665603ULL;
    const unsigned long first = XGetPixel(image, 0, 0);
    for (unsigned row = 0; row < height; ++row) {
        const auto* bytes =
            reinterpret_cast<const unsigned char*>(image->data + row * image->bytes_per_line);
        // Only the bytes that hold pixels are hashed: 321 pixels at 32 bits make 1284 bytes.
        // Padding up to bytes_per_line is left out, since its content is no part of the picture
        // and could make equal pictures differ.
        for (int i = 0; i < int(width) * image->bits_per_pixel / 8; ++i)
            h = (h ^ bytes[i]) * 1099511628211ULL;
        // The search for a second colour ends with the first pixel that differs, while the hash
        // still runs on through every row.
        if (result.uniform)
            for (unsigned col = 0; col < width; ++col)
                if (XGetPixel(image, col, row) != first) {
                    result.uniform = false;
                    break;
                }
    }
    result.hash = h;
    XDestroyImage(image);
    return result;
}

// Does not return. The option loop relies on this: after its check for a missing value it reads
// the next argument without looking again.
void usage()
{
    std::fprintf(stderr, "usage: observe [--warmup S] [--measure S] [--cover S] [--minimize S] "
                         "[--server-pid PID] "
                         "-- program args...\n");
    std::exit(2);
}

// The program's top-level window that holds drawable: the one the window
// manager knows by its WM_STATE (below the manager's frame), else the one just
// below the root.
Window clientWindowOf(Display* dpy, Window drawable)
{
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Window w = drawable;
    // Climbs from drawable towards the root, one parent at a time. A failed query on the way gives
    // back drawable itself, so the caller has a window to work with in every case.
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Only the type matters: it stays None when the window lacks the property. The value is
        // not read, but Xlib may have allocated it, so it is freed before either way on.
        if (XGetWindowProperty(dpy, w, wmState, 0, 2, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success) {
            if (data)
                XFree(data);
            if (type != None)
                return w;
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
            return drawable;
        if (children)
            XFree(children);
        if (parent == root)
            return w;
        w = parent;
    }
}

} // namespace

// Reads the options, starts the program, then runs a loop of phases until Done, and prints the
// figures at the end. Returns 1 without a report when there is no display, no DAMAGE extension, no
// paint in time or the program ends early; wrong arguments exit with 2.
int main(int argc, char** argv)
{
    double warmup = 2, measure = 20, cover = 0, minimize = 0;
    pid_t serverPid = 0;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        // Every option takes a value, so one check here covers all the branches below. "--" has
        // already left the loop with i on the program's name.
        if (i + 1 >= argc)
            usage();
        if (a == "--warmup")
            warmup = std::atof(argv[++i]);
        else if (a == "--measure")
            measure = std::atof(argv[++i]);
        else if (a == "--cover")
            cover = std::atof(argv[++i]);
        else if (a == "--minimize")
            minimize = std::atof(argv[++i]);
        else if (a == "--server-pid")
            serverPid = std::atoi(argv[++i]);
        else
            usage();
    }
    if (i >= argc)
        usage();

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "observe: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    int damageEvent, damageError;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "observe: no DAMAGE extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);

    // Window ids carry their client's id in the high bits: windows of a client
    // that was there before the program started (the window manager) are not its.
    // (Xlib hides the setup's resource base and mask as private3 and private4.)
    const XID clientMask = ~((_XPrivDisplay)dpy)->private4;
    // The mask keeps the high bits: with a resource mask of 0x1fffff, window 0x2400007 belongs to
    // client 0x2400000. A frame that a window manager listed here makes later has the same high
    // bits and is passed over too. The observer's own base goes in first, so its covering window
    // is never taken for the program's.
    std::set<XID> otherClients;
    otherClients.insert(((_XPrivDisplay)dpy)->private3 & clientMask);
    {
        Window r, parent, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy, root, &r, &parent, &children, &n)) {
            for (unsigned k = 0; k < n; ++k)
                otherClients.insert(children[k] & clientMask);
            XFree(children);
        }
    }
    // Requests wait in Xlib's buffer. The server must have the root window's event selection
    // before the program starts, or the creation of its first window could go unreported.
    XSync(dpy, False);

    // Taken before the fork, so the start-up time includes creating the process and loading the
    // program.
    const double startMono = monoNow();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i], argv + i);
        // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent; the parent then sees a program that ended early.
        _exit(127);
    }

    std::map<Window, Damage> damages;
    Window painted = 0; // the program's window that was drawn on
    double firstPaint = -1, firstPaintReal = -1;
    // The last picture read from the painted window. Its hash starts at 0, so the first real
    // picture enters changes as its first element.
    Image last;
    std::vector<double> changes; // real-time instants at which its picture changed
    bool covering = false;
    Window coverWindow = 0;
    // In these times -1 means "not seen", and the report prints it as -1.
    double uncoveredAt = -1, catchUp = -1;
    std::uint64_t coveredHash = 0;
    bool minimized = false;
    double restoredAt = -1, restoreCatchUp = -1;
    std::uint64_t minimizedHash = 0;

    // Deadlines drive the phases: when phaseEnd passes, the switch in the loop does the step that
    // ends the phase and sets the next deadline. Two kinds of event also move it on: the first
    // paint, and the first new picture after uncovering or restoring. Covered and Minimized pass
    // their deadline twice, first after settling, then after measuring.
    enum class Phase
    {
        Starting,
        Warming,
        Measuring,
        Covered,
        Uncovering,
        Minimized,
        Restoring,
        Done
    } phase = Phase::Starting;
    double phaseEnd = monoNow() + 20; // start-up deadline
    ProcSample before, after, coverBefore, coverAfter, serverBefore, serverAfter;
    ProcSample minBefore, minAfter, minServerBefore, minServerAfter;
    double measureFrom = 0, measureTo = 0, coverFrom = 0, coverTo = 0, minFrom = 0, minTo = 0;
    Window client = 0;
    // Minimizes the program's window and settles for a moment first.
    auto startMinimize = [&](double now) {
        // The window drawn on is not always the one the window manager handles, and an iconify
        // request must name the latter. It is kept in client because restoring maps the same
        // window.
        client = clientWindowOf(dpy, painted);
        XIconifyWindow(dpy, client, DefaultScreen(dpy));
        XSync(dpy, False);
        minimizedHash = last.hash;
        minimized = true;
        phase = Phase::Minimized;
        // Marks the settling time: the first deadline in this phase finds a negative value and
        // takes the opening samples, the second finds a time and takes the closing ones.
        minFrom = -1;
        phaseEnd = now + 1.5;
    };
    bool failed = false;
    bool aligned = false;

    const int fd = ConnectionNumber(dpy);
    while (phase != Phase::Done) {
        const double now = monoNow();
        if (now >= phaseEnd) {
            switch (phase) {
            case Phase::Starting:
                std::fprintf(stderr, "observe: no paint within 20 s\n");
                failed = true;
                phase = Phase::Done;
                break;
            case Phase::Warming:
                // Start in the middle of a second, away from the redraws, and so
                // end in the middle of one: the span holds whole seconds.
                if (!aligned) {
                    const double frac = realNow() - std::floor(realNow());
                    // At 12.3 this waits 0.2 s, at 12.7 it waits 0.8 s: both go on at a half
                    // second.
                    phaseEnd = now + (frac < 0.5 ? 0.5 - frac : 1.5 - frac);
                    aligned = true;
                    break;
                }
                before = sample(child);
                if (serverPid)
                    serverBefore = sample(serverPid);
                measureFrom = realNow();
                phase = Phase::Measuring;
                phaseEnd = now + measure;
                break;
            case Phase::Measuring:
                after = sample(child);
                if (serverPid)
                    serverAfter = sample(serverPid);
                measureTo = realNow();
                if (cover > 0) {
                    // A window above everything hides the clock completely.
                    XSetWindowAttributes attrs{};
                    // Keeps the window manager from framing, placing or restacking the window, so
                    // it stays at the origin with the size of the whole screen.
                    attrs.override_redirect = True;
                    attrs.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
                    coverWindow = XCreateWindow(
                        dpy, root, 0, 0, DisplayWidth(dpy, DefaultScreen(dpy)),
                        DisplayHeight(dpy, DefaultScreen(dpy)), 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
                    XMapRaised(dpy, coverWindow);
                    XSync(dpy, False);
                    // Events are not turned into pictures while covered, so this stays the last
                    // known picture. Uncovering compares against it to tell a newer picture from a
                    // repaint of the old one.
                    coveredHash = last.hash;
                    covering = true;
                    phase = Phase::Covered;
                    // Settle first: the covering itself may cost a little, and a
                    // program may wake once more before it knows.
                    coverBefore = ProcSample{};
                    coverFrom = -1;
                    phaseEnd = now + 1.5;
                } else if (minimize > 0) {
                    startMinimize(now);
                } else {
                    phase = Phase::Done;
                }
                break;
            case Phase::Covered:
                if (coverFrom < 0) {
                    coverBefore = sample(child);
                    coverFrom = now;
                    phaseEnd = now + cover;
                } else {
                    coverAfter = sample(child);
                    coverTo = now;
                    XUnmapWindow(dpy, coverWindow);
                    XSync(dpy, False);
                    // Read after XSync, when the server has handled the unmapping, so the catch-up
                    // time does not include the request's own way there.
                    uncoveredAt = monoNow();
                    covering = false;
                    phase = Phase::Uncovering;
                    phaseEnd = now + 3;
                }
                break;
            case Phase::Uncovering:
                if (minimize > 0)
                    startMinimize(now);
                else
                    phase = Phase::Done;
                break;
            case Phase::Minimized:
                if (minFrom < 0) {
                    minBefore = sample(child);
                    if (serverPid)
                        minServerBefore = sample(serverPid);
                    minFrom = now;
                    phaseEnd = now + minimize;
                } else {
                    minAfter = sample(child);
                    if (serverPid)
                        minServerAfter = sample(serverPid);
                    minTo = now;
                    // Mapping an iconic window asks the window manager to restore it.
                    XMapWindow(dpy, client);
                    XSync(dpy, False);
                    restoredAt = monoNow();
                    minimized = false;
                    phase = Phase::Restoring;
                    phaseEnd = now + 3;
                }
                break;
            case Phase::Restoring:
            case Phase::Done:
                phase = Phase::Done;
                break;
            }
            // A step may have reached Done or set a new deadline, so both are looked at again
            // before anything waits.
            continue;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "observe: the program ended early\n");
            return 1;
        }
        // XPending sends what is buffered and looks at Xlib's own queue. It must come before poll:
        // an event already read into that queue no longer makes the socket readable.
        if (!XPending(dpy)) {
            pollfd p{fd, POLLIN, 0};
            // Rounded up, so the wait does not end just short of the deadline and spin: 12.3 ms
            // left becomes 13. The cap of 200 ms below makes sure the program's early end is
            // noticed soon.
            const int wait = std::max(1, int(std::ceil((phaseEnd - monoNow()) * 1000)));
            poll(&p, 1, std::min(wait, 200));
            continue;
        }
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            const Window w = e.xcreatewindow.window;
            // Only direct children of the root reach this point, and one damage object is kept for
            // each. It reports once when its region stops being empty and then stays silent until
            // the region is cleared.
            if (!otherClients.count(w & clientMask) && !damages.count(w))
                damages[w] = XDamageCreate(dpy, w, XDamageReportNonEmpty);
        } else if (e.type == damageEvent + XDamageNotify) {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
            // Both times are read before the picture is fetched, so the cost of reading and
            // hashing does not count as the clock's lag.
            const double at = realNow();
            const double atMono = monoNow();
            // Clears the region so that the next drawing is reported. Done before the picture is
            // read: whatever is drawn during the reading raises a new event. It also comes before
            // the covered and minimized check, or reports would stop for good.
            XDamageSubtract(dpy, d.damage, None, None);
            if (covering || minimized)
                continue;
            const Image image = grab(dpy, d.drawable);
            if (!image.ok)
                continue;
            if (phase == Phase::Starting) {
                if (image.uniform)
                    continue; // the server clearing the window, not the program drawing
                painted = d.drawable;
                firstPaint = atMono - startMono;
                firstPaintReal = at;
                phase = Phase::Warming;
                // The warm-up counts from the first paint and replaces the start-up deadline.
                phaseEnd = atMono + warmup;
            } else if (d.drawable != painted) {
                continue;
            }
            // Repainting the same picture raises damage but gives the same hash, so it is not a
            // change.
            if (image.hash != last.hash)
                changes.push_back(at);
            if (phase == Phase::Uncovering && catchUp < 0 && image.hash != coveredHash) {
                catchUp = atMono - uncoveredAt;
                // On to the minimize, if asked for.
                phaseEnd = atMono;
            }
            if (phase == Phase::Restoring && restoreCatchUp < 0 && image.hash != minimizedHash) {
                restoreCatchUp = atMono - restoredAt;
                phase = Phase::Done;
            }
            last = image;
        }
    }

    kill(child, SIGTERM);
    // Gives the program up to a second, 50 waits of 20 ms, to end by itself.
    for (int k = 0; k < 50 && waitpid(child, nullptr, WNOHANG) != child; ++k)
        usleep(20000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (failed)
        return 1;

    // For a look by hand: does the first picture stand, or is it redrawn at once?
    if (changes.size() > 1)
        std::fprintf(stderr, "observe: second picture %.1f ms after the first\n",
                     (changes[1] - changes[0]) * 1000);

    // Changes closer together than 100 ms are one redraw drawn in several steps.
    std::vector<double> redraws;
    double lastChange = -1;
    for (double c : changes) {
        if (redraws.empty() || c - lastChange > 0.1)
            redraws.push_back(c);
        // Compared with the change just before, not with the start of the group: changes at 0, 80
        // and 160 ms are one redraw, dated at 0.
        lastChange = c;
    }
    std::printf("{\"startup_ms\": %.2f, \"rss_kib\": %ld", firstPaint * 1000, after.rssKiB);
    // Costs are given over this span: 0.004 s of CPU time in 20 s is 0.02 per cent.
    const double span = measureTo - measureFrom;
    std::printf(", \"cpu_pct\": %.5f, \"wakeups_per_s\": %.3f",
                (after.cpuSeconds - before.cpuSeconds) / span * 100,
                double(after.sleeps - before.sleeps) / span);
    if (serverPid)
        std::printf(", \"server_cpu_pct\": %.5f",
                    (serverAfter.cpuSeconds - serverBefore.cpuSeconds) / span * 100);
    // The first five whole seconds after the first picture.
    std::printf(", \"early_lags_ms\": [");
    int earlyUnchanged = 0;
    {
        const char* sep = "";
        // A first paint at 100.3 gives the seconds 101 to 105, cut short where the measured span
        // ends.
        const double first = std::ceil(firstPaintReal);
        for (double s = first; s < first + 5 && s < measureTo; s += 1) {
            bool seen = false;
            for (double r : redraws)
                if (r >= s && r < s + 1) {
                    std::printf("%s%.3f", sep, (r - s) * 1000);
                    sep = ", ";
                    seen = true;
                    break;
                }
            earlyUnchanged += !seen;
        }
    }
    std::printf("], \"early_seconds_unchanged\": %d", earlyUnchanged);
    // Each whole second inside the measured span: how long after it began the
    // picture changed, and how many times.
    std::printf(", \"lags_ms\": [");
    int without = 0, twice = 0, seconds = 0;
    const char* sep = "";
    // A span from 10.5 to 30.5 takes in the seconds that begin at 11 to 30, twenty in all. A
    // second without a redraw adds no lag, so the list can be shorter than the count of seconds.
    for (double s = std::ceil(measureFrom); s < measureTo; s += 1) {
        ++seconds;
        int n = 0;
        double firstAt = -1;
        for (double r : redraws)
            if (r >= s && r < s + 1) {
                if (n++ == 0)
                    firstAt = r;
            }
        if (n == 0)
            ++without;
        if (n > 1)
            ++twice;
        if (n > 0) {
            std::printf("%s%.3f", sep, (firstAt - s) * 1000);
            sep = ", ";
        }
    }
    std::printf("], \"seconds\": %d, \"seconds_unchanged\": %d, \"seconds_changed_twice\": %d",
                seconds, without, twice);
    if (cover > 0) {
        const double coverSpan = coverTo - coverFrom;
        std::printf(", \"covered_cpu_pct\": %.5f, \"covered_wakeups_per_s\": %.3f, "
                    "\"uncover_to_current_ms\": %.2f",
                    (coverAfter.cpuSeconds - coverBefore.cpuSeconds) / coverSpan * 100,
                    double(coverAfter.sleeps - coverBefore.sleeps) / coverSpan,
                    catchUp < 0 ? -1.0 : catchUp * 1000);
    }
    // The test of the two times also keeps the division below from a span of zero.
    if (minimize > 0 && minTo > minFrom) {
        const double minSpan = minTo - minFrom;
        std::printf(", \"minimized_cpu_pct\": %.5f, \"minimized_wakeups_per_s\": %.3f, "
                    "\"restore_to_current_ms\": %.2f",
                    (minAfter.cpuSeconds - minBefore.cpuSeconds) / minSpan * 100,
                    double(minAfter.sleeps - minBefore.sleeps) / minSpan,
                    restoreCatchUp < 0 ? -1.0 : restoreCatchUp * 1000);
        if (serverPid)
            std::printf(", \"minimized_server_cpu_pct\": %.5f",
                        (minServerAfter.cpuSeconds - minServerBefore.cpuSeconds) / minSpan * 100);
    }
    std::printf("}\n");
    XCloseDisplay(dpy);
    return 0;
}
