#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on a fresh Xvfb screen with the openbox window manager, then
# stops both. The screen is 1280x1024 at 96 dpi unless XVFB_SCREEN says otherwise.
# Stops with a message, before running the command, when the screen, the window
# manager or the screen's Xft.dpi does not come up.
set -euo pipefail
screen=${XVFB_SCREEN:-1280x1024x24}
workdir=$(mktemp -d)
cleanup() {
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() { # message log
    echo "with-display.sh: $1" >&2
    [ -s "${2:-}" ] && cat "$2" >&2
    exit 1
}
for tool in Xvfb openbox xrdb wmctrl; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done

# A busy machine may take a while; each wait gives up after 30 s.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
    [ -s "$workdir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
exec 3>&-
[ -s "$workdir/display" ] || fail "Xvfb did not start" "$workdir/xvfb.log"
DISPLAY=:$(head -n1 "$workdir/display")
export DISPLAY

xrdb -merge <<<"Xft.dpi: 96" || fail "xrdb could not set Xft.dpi on $DISPLAY"
xrdb -query | grep -qxP 'Xft\.dpi:\s*96' || fail "Xft.dpi is not 96 on $DISPLAY"

HOME="$workdir" openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 300); do
    wmctrl -m >/dev/null 2>&1 && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || fail "openbox did not start on $DISPLAY" "$workdir/openbox.log"
"$@"
