# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The running clock shows the local time of the zone its environment names, east
of UTC, west of it and half an hour off it, read as a screen reader reads it."""
import math
import time
from datetime import datetime, timezone
from zoneinfo import ZoneInfo

from atspi_clock import Clock, fail, waiting, watchdog

# C.UTF-8 writes 2:05:09 pm.
def clock_text(moment, zone):
    local = datetime.fromtimestamp(moment, timezone.utc).astimezone(ZoneInfo(zone))
    hour = local.hour % 12 or 12
    return "%d:%02d:%02d %s" % (hour, local.minute, local.second, "am" if local.hour < 12 else "pm")


watchdog(75)
for zone in ("Asia/Tokyo", "America/Los_Angeles", "Asia/Kolkata"):
    clock = Clock(TZ=zone)
    try:
        clock.wait_active(clock.x_window("Tolvo Clock"))
        panel = clock.accessible_window("Tolvo Clock").getChildAtIndex(0)
        waiting("the panel's description in %s" % zone)
        before = time.time()
        shown = panel.description
        after = time.time()
    finally:
        clock.close()
    # Any second the question was asked in.
    expected = {clock_text(s, zone) for s in range(math.floor(before), math.floor(after) + 1)}
    utc = {clock_text(s, "UTC") for s in range(math.floor(before), math.floor(after) + 1)}
    print("%s: shown %r, local %s, UTC %s" % (zone, shown, sorted(expected), sorted(utc)))
    if shown not in expected:
        fail("in %s the clock shows %r, not the local time %s" % (zone, shown, sorted(expected)))
print("local time: ok")
