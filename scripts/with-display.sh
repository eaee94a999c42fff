#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on a fresh Xvfb screen with the openbox window manager and a
# session bus of its own, then stops them. The screen is 1280x1024 at 96 dpi
# unless XVFB_SCREEN says otherwise; TOLVO_TEST_DISPLAYS keeps it to a range of
# display numbers. The e2e tests each take a display of their own the same way
# (scripts/test-display.sh); this one is for a command run by hand, make
# screenshots and the install tests that put the clock on the screen.
exec "$(dirname "$0")/test-display.sh" --wm openbox "$@"
