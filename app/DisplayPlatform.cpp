// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DisplayPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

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

TDisplays DisplaysOfEnvironment()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The values follow the field order of TDisplays; without the emptiness check, an unset
    // runtime directory would test "/wayland-0" at the root.
    return {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            qEnvironmentVariableIsSet("WAYLAND_SOCKET"),
            !runtime.isEmpty() && QFileInfo::exists(QFile::decodeName(runtime + "/wayland-0"))};
}

bool NoDisplayToOpen(const QByteArray& platforms, const TDisplays& displays)
{
    for (const QByteArray& entry : platforms.split(';')) {
        // A platform's options follow its name after a colon.
        const QByteArray name = entry.split(':').front().trimmed();
        if (name == "xcb") {
            if (!displays.x11.isEmpty())
                return false;
        } else if (name.startsWith("wayland")) {
            if (!displays.wayland.isEmpty() || displays.waylandSocket || displays.defaultWayland)
                return false;
        } else if (!name.isEmpty()) {
            // One other name settles it: "xcb;offscreen" gives false even with no display, while
            // empty entries are skipped.
            return false;
        }
    }
    return true;
}
