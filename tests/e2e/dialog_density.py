# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Options and About dialogs on a screen of twice the density, by Xft.dpi 192
and by QT_SCALE_FACTOR=2: twice as large in device pixels (as the X server has
them), and their controls laid out as at 96 dpi, in proportion to the dialog (as
the accessibility bus reports them)."""
import subprocess

from atspi_clock import Clock, client_size, extents, fail, key, set_screen_dpi, watchdog

DIALOGS = (("Options", 1), ("About", 2))  # title, place in the clock's menu
watchdog(75)


def look(dpi, **env):
    set_screen_dpi(dpi)
    clock = Clock(**env)
    try:
        main = clock.x_window("Tolvo Clock")
        seen = {}
        for title, place in DIALOGS:
            subprocess.run(["wmctrl", "-i", "-a", main], check=True)
            clock.wait_active(main)
            key("shift+F10")
            clock.wait_menu()
            for _ in range(place):
                key("Down")
            key("Return")
            window = clock.x_window(title)
            clock.wait_active(window)
            dialog = clock.accessible_window(title)
            dx, dy, width, height = extents(dialog)
            controls = []
            for i in range(dialog.childCount):
                c = dialog.getChildAtIndex(i)
                x, y, w, h = extents(c)
                controls.append((c.getRoleName(), c.name, (x - dx, y - dy, w, h)))
            seen[title] = (client_size(window), (width, height), controls)
            key("Escape")
            clock.wait_gone(title)
        return seen
    finally:
        clock.close()
        set_screen_dpi(96)


def near(a, b, slack):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


plain = look(96)
for name, dpi, env in (("Xft.dpi 192", 192, {}), ("QT_SCALE_FACTOR=2", 96, {"QT_SCALE_FACTOR": "2"})):
    dense = look(dpi, **env)
    for title, _ in DIALOGS:
        (size1, reported1, controls1), (size2, reported2, controls2) = plain[title], dense[title]
        print("%s, %s: %s at 96 dpi, %s here" % (name, title, size1, size2))
        if not near(size2, (2 * size1[0], 2 * size1[1]), 2):
            fail("%s, %s: %s is not twice %s" % (name, title, size2, size1))
        # Whatever unit the bus reports in, the controls keep their places in the dialog.
        ratio = reported2[0] / reported1[0]
        if len(controls1) != len(controls2) or not controls1:
            fail("%s, %s: %d controls, not %d" % (name, title, len(controls2), len(controls1)))
        for (role1, label1, box1), (role2, label2, box2) in zip(controls1, controls2):
            if (role1, label1) != (role2, label2) or not near(box2, [ratio * v for v in box1], ratio):
                fail("%s, %s: %s %r at %s, not %s times %s" % (name, title, role2, label2, box2,
                                                             ratio, box1))
print("dialog density: ok")
