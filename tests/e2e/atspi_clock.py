# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The running clock as assistive technology sees it, over AT-SPI, for the
accessibility tests. Run by atspi-session.sh, which provides the buses."""
import atexit
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


# What the test waits for now, for the watchdog's message.
_waiting = ["the start"]
_clocks = []


def _end_clocks():
    # A clock left running when the test ends early (a failure, an exception)
    # would keep the test runner waiting on its output until its time limit.
    for clock in _clocks:
        if clock.process.poll() is None:
            clock.process.kill()


atexit.register(_end_clocks)


def waiting(what):
    """Names what the test waits for from now on."""
    _waiting[0] = what


def watchdog(seconds):
    """Ends the test with what it was waiting for once `seconds` have passed: a call
    over the accessibility bus to a clock that does not answer blocks for the bus's
    own timeout, so a wait's deadline alone may come too late for the test runner."""
    def expire():
        print("FAIL: still waiting for %s after %d s" % (_waiting[0], seconds), flush=True)
        for clock in _clocks:
            clock.process.kill()
        os._exit(1)

    timer = threading.Timer(seconds, expire)
    timer.daemon = True
    timer.start()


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
        _clocks.append(self)

    def close(self):
        self.process.terminate()
        self.process.wait(5)
        self.config.cleanup()

    def x_window(self, title, timeout=15):
        """The window manager's id of the clock's window with this title."""
        waiting("the window '%s'" % title)
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in subprocess.run(["wmctrl", "-l", "-p"], capture_output=True,
                                       text=True).stdout.splitlines():
                f = line.split(None, 4)
                if len(f) == 5 and int(f[2]) == self.process.pid and f[4] == title:
                    return f[0]
            time.sleep(0.1)
        fail("no window '%s'" % title)

    def wait_active(self, window_id, timeout=15):
        """Waits until the window manager has made the window active and X gives it
        the keyboard: keys sent before that may go elsewhere."""
        waiting("window %s to be active" % window_id)
        wanted = int(window_id, 16)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if xdotool_number("getactivewindow") == wanted == xdotool_number("getwindowfocus"):
                return
            time.sleep(0.05)
        fail("window %s did not become active" % window_id)

    def wait_menu(self, timeout=15):
        """Waits until the clock's popup menu is mapped: an override-redirect window of its own."""
        waiting("the clock's menu")
        deadline = time.time() + timeout
        while time.time() < deadline:
            ids = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                  str(self.process.pid)], capture_output=True, text=True).stdout
            for window in ids.split():
                info = subprocess.run(["xwininfo", "-id", window], capture_output=True,
                                      text=True).stdout
                if "Override Redirect State: yes" in info:
                    return
            time.sleep(0.05)
        fail("no menu")

    def wait_gone(self, title, timeout=15):
        """Waits until the clock has no window with this title."""
        waiting("the window '%s' to close" % title)
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not any(len(f) == 5 and int(f[2]) == self.process.pid and f[4] == title
                       for f in (line.split(None, 4) for line in subprocess.run(
                           ["wmctrl", "-l", "-p"], capture_output=True, text=True).stdout.splitlines())):
                return
            time.sleep(0.05)
        fail("window '%s' did not close" % title)

    def accessible_window(self, title, timeout=15):
        """The clock's top-level accessible object with this name."""
        waiting("the window '%s' on the accessibility bus" % title)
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


def xdotool_number(command):
    out = subprocess.run(["xdotool", command], capture_output=True, text=True).stdout.strip()
    return int(out) if out.isdigit() else 0


def client_size(window_id):
    """A window's inside, in device pixels, as the X server has it."""
    info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
    width = int(re.search(r"Width: (\d+)", info).group(1))
    height = int(re.search(r"Height: (\d+)", info).group(1))
    return width, height


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height
