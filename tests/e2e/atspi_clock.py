# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The running clock as assistive technology sees it, over AT-SPI, for the
accessibility tests. Run by atspi-session.sh, which provides the buses."""
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def key(keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True)


def set_screen_dpi(dpi):
    subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % dpi, check=True)


class Clock:
    """The program in a fresh configuration folder, talking to the accessibility bus."""

    def __init__(self, **env):
        self.config = tempfile.TemporaryDirectory()
        environment = dict(os.environ, XDG_CONFIG_HOME=self.config.name, QT_QPA_PLATFORM="xcb",
                           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        environment.update(env)
        self.process = subprocess.Popen([os.environ["TOLVO_BINARY"]], env=environment)

    def close(self):
        self.process.terminate()
        self.process.wait(5)
        self.config.cleanup()

    def x_window(self, title, timeout=10):
        """The window manager's id of the clock's window with this title."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in subprocess.run(["wmctrl", "-l", "-p"], capture_output=True,
                                       text=True).stdout.splitlines():
                f = line.split(None, 4)
                if len(f) == 5 and int(f[2]) == self.process.pid and f[4] == title:
                    return f[0]
            time.sleep(0.1)
        fail("no window '%s'" % title)

    def accessible_window(self, title, timeout=10):
        """The clock's top-level accessible object with this name."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is None or app.get_process_id() != self.process.pid:
                    continue
                for j in range(app.childCount):
                    window = app.getChildAtIndex(j)
                    if window is not None and window.name == title and window.childCount:
                        return window
            time.sleep(0.2)
        fail("no '%s' window on the accessibility bus" % title)


def client_size(window_id):
    """A window's inside, in device pixels, as the X server has it."""
    info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
    width = int(re.search(r"Width: (\d+)", info).group(1))
    height = int(re.search(r"Height: (\d+)", info).group(1))
    return width, height


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height
