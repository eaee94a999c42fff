#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Which display platform the clock takes, with a headless Wayland compositor
# (weston) beside the test's X display: X11 whenever there is an X display, even
# in a Wayland session; Wayland when there is none, with the application id as
# its app_id; an explicit QT_QPA_PLATFORM as given.
# usage: platform.sh (TOLVO_BINARY names the program, DISPLAY the X display)
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no X display"
[ -n "${TOLVO_BINARY:-}" ] || fail "TOLVO_BINARY is not set: run through ctest, or set it to the program"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
trap 'kill "${clock:-}" "${weston:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$runtime"' EXIT
weston --backend=headless-backend.so --socket=wayland-tolvo --no-config --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do
    [ -S "$runtime/wayland-tolvo" ] && break
    sleep 0.1
done
[ -S "$runtime/wayland-tolvo" ] || { cat "$runtime/weston.log"; fail "weston did not start"; }

# start NAME [-u VAR]... [VAR=VALUE]...: the clock in a fresh configuration folder, its Wayland
# traffic logged to $runtime/NAME.log
start() {
    local name=$1
    shift
    mkdir -p "$runtime/$name.config"
    env -u QT_QPA_PLATFORM "$@" XDG_CONFIG_HOME="$runtime/$name.config" \
        WAYLAND_DISPLAY=wayland-tolvo WAYLAND_DEBUG=client "$TOLVO_BINARY" 2>"$runtime/$name.log" &
    clock=$!
}
x_window() {
    for _ in $(seq 100); do
        wmctrl -l -p | awk -v p="$clock" '$3 == p && $5 == "Tolvo" && $6 == "Clock" {f = 1} END {exit !f}' &&
            return 0
        kill -0 "$clock" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
wayland_toplevel() {
    for _ in $(seq 100); do
        grep -q 'xdg_toplevel@[0-9]*\.set_title("Tolvo Clock")' "$runtime/$1.log" && return 0
        kill -0 "$clock" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
stop() {
    kill "$clock" 2>/dev/null || true
    wait "$clock" 2>/dev/null || true
    clock=
}

start session XDG_SESSION_TYPE=wayland
x_window || { cat "$runtime/session.log"; fail "in a Wayland session with an X display: no X11 window"; }
! grep -q 'wl_display@' "$runtime/session.log" || fail "in a Wayland session with an X display: spoke Wayland"
stop
echo "Wayland session with an X display: X11"

start wayland -u DISPLAY XDG_SESSION_TYPE=wayland
wayland_toplevel wayland || { cat "$runtime/wayland.log"; fail "without an X display: no Wayland window"; }
grep -q 'set_app_id("io.github.tolvo.clock")' "$runtime/wayland.log" || fail "app_id is not the application id"
kill -0 "$clock" || fail "without an X display: the clock ended"
stop
echo "no X display: Wayland, app_id io.github.tolvo.clock"

start explicit QT_QPA_PLATFORM=wayland
wayland_toplevel explicit || fail "QT_QPA_PLATFORM=wayland: no Wayland window"
stop
echo "QT_QPA_PLATFORM=wayland with an X display: Wayland"
