# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What a screen reader finds on the running clock: a frame named "Tolvo Clock"
holding the focused panel, a label named "Tolvo Clock" whose description is the
time shown, read afresh on each request, and no event at all while the clock only
ticks. A menu opened by Shift+F10 must raise an event, which shows that the
listener hears the clock."""
import re
import time

import pyatspi
from gi.repository import GLib

from atspi_clock import Clock, fail, key, waiting, watchdog

TIME = re.compile(r"^\d{1,2}:\d\d:\d\d [ap]m$")  # C.UTF-8: the default time format

watchdog(45)
clock = Clock()
clock.wait_active(clock.x_window("Tolvo Clock"))
window = clock.accessible_window("Tolvo Clock")
print("window:", window.getRoleName(), repr(window.name))
if window.getRoleName() != "frame":
    fail("the clock window is a %s, not a frame" % window.getRoleName())
waiting("the panel over the accessibility bus")
panel = window.getChildAtIndex(0)
print("panel:", panel.getRoleName(), repr(panel.name), repr(panel.description))
if panel.getRoleName() != "label" or panel.name != "Tolvo Clock":
    fail("the panel is not a label named 'Tolvo Clock'")
if not panel.getState().contains(pyatspi.STATE_FOCUSED):
    fail("the panel does not have the keyboard focus")
first = panel.description
if not TIME.match(first):
    fail("the description %r is not the time" % first)
time.sleep(1.5)
waiting("the panel's description asked again")
second = panel.description
print("asked again:", repr(second))
if not TIME.match(second) or second == first:
    fail("the description does not follow the clock: %r then %r" % (first, second))

events = []
pressed = []


def heard(event):
    try:
        source = "%s %r" % (event.source.getRoleName(), event.source.name)
    except Exception:
        source = "?"
    events.append((time.time(), event.type, source))
    # The menu showing after the key: the listener hears the clock.
    if pressed and event.type.startswith("object:state-changed:showing"):
        pyatspi.Registry.stop()


def press():
    pressed.append(time.time())
    key("shift+F10")
    return False


waiting("the menu's event on the accessibility bus")
pyatspi.Registry.registerEventListener(heard, "object", "window", "focus")
quiet_until = time.time() + 3.5
GLib.timeout_add(3500, press)
# A watchdog only: the listener stops as soon as it hears the menu, which comes
# well within a second of the key.
GLib.timeout_add(10000, lambda: pyatspi.Registry.stop())
pyatspi.Registry.start()
key("Escape")
waiting("the clock to end")
clock.close()

for e in events:
    print("event:", e[1], e[2])
ticking = [e for e in events if e[0] < quiet_until]
if ticking:
    fail("%d events while the clock only ticked" % len(ticking))
if not any(e[1].startswith("object:state-changed:showing") for e in events):
    fail("opening the menu raised no event: the listener hears nothing")
print("accessibility: ok")
