// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DisplayPlatform.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#ifdef TOLVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

// Settles the Qt platform list from the environment and tells whether its X11 and Wayland entries
// have a display. The choice travels through QT_QPA_PLATFORM, so main calls PreferX11WhenAvailable
// before reading that variable for NoDisplayToOpen.
QByteArray PreferredPlatform(const QByteArray& requested, const QByteArray& display)
{
    // A variable set to nothing counts as no choice, just like an unset one.
    if (!requested.isEmpty())
        return requested;
    // Qt tries the names in order and takes the first that connects.
    return display.isEmpty() ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("xcb;wayland");
}

void PreferX11WhenAvailable()
{
    qputenv("QT_QPA_PLATFORM", PreferredPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")));
}

namespace {

// Where a Wayland client looks for its compositor: WAYLAND_DISPLAY as a path when
// it is one, else that name (wayland-0 without one) in $XDG_RUNTIME_DIR.
QByteArray waylandSocketPath(const QByteArray& name)
{
    if (name.startsWith('/'))
        return name;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    return runtime + '/' + (name.isEmpty() ? QByteArrayLiteral("wayland-0") : name);
}

bool waylandListens()
{
    const QByteArray path = waylandSocketPath(qgetenv("WAYLAND_DISPLAY"));
    sockaddr_un address = {};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool listens =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listens;
}

#ifdef TOLVO_HAVE_XCB
// The connection that found the X server there, held until Qt has its own: an X
// server started without -noreset (xinit's, a bare Xvfb) resets when its last
// client leaves, and Qt's connection would meet the reset.
xcb_connection_t* x11Probe = nullptr;
#endif

bool x11Opens()
{
#ifdef TOLVO_HAVE_XCB
    ReleaseDisplayProbe();
    x11Probe = xcb_connect(nullptr, nullptr);
    const bool opens = xcb_connection_has_error(x11Probe) == 0;
    if (!opens)
        ReleaseDisplayProbe();
    return opens;
#else
    return true; // nothing to ask with: Qt finds out
#endif
}

} // namespace

TDisplays DisplaysOfEnvironment()
{
    QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (wayland.isEmpty() && QFileInfo::exists(QFile::decodeName(waylandSocketPath({}))))
        wayland = QByteArrayLiteral("wayland-0");
    return {qgetenv("DISPLAY"), wayland, qEnvironmentVariableIsSet("WAYLAND_SOCKET")};
}

bool DisplayOpens(TDisplayKind kind)
{
    return kind == TDisplayKind::X11 ? x11Opens() : waylandListens();
}

void ReleaseDisplayProbe()
{
#ifdef TOLVO_HAVE_XCB
    if (x11Probe)
        xcb_disconnect(x11Probe);
    x11Probe = nullptr;
#endif
}

QByteArray NoDisplayMessage(const QByteArray& platforms, const TDisplays& displays,
                            const std::function<bool(TDisplayKind)>& opens)
{
    // Each display is asked once, however often the list names its platform.
    QByteArrayList tried;
    bool x11Tried = false, waylandTried = false;
    const auto tries = [&](TDisplayKind kind, const QByteArray& name) {
        bool& done = kind == TDisplayKind::X11 ? x11Tried : waylandTried;
        if (done)
            return false;
        done = true;
        tried.append(name);
        return opens(kind);
    };
    for (const QByteArray& entry : platforms.split(';')) {
        // A platform's options follow its name after a colon.
        const QByteArray name = entry.split(':').front().trimmed();
        if (name == "xcb") {
            if (!displays.x11.isEmpty() && tries(TDisplayKind::X11, displays.x11))
                return {};
        } else if (name.startsWith("wayland")) {
            // A connection handed down is Qt's to take: asking would use it up.
            if (displays.waylandSocket)
                return {};
            if (!displays.wayland.isEmpty() && tries(TDisplayKind::Wayland, displays.wayland))
                return {};
        } else if (!name.isEmpty()) {
            return {};
        }
    }
    if (tried.isEmpty())
        return QByteArrayLiteral("tolvo: no X11 or Wayland display to open (neither DISPLAY nor "
                                 "WAYLAND_DISPLAY is set)");
    return "tolvo: cannot open the display " + tried.join(" or ");
}
