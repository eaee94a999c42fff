#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Which display platform the clock takes, with a headless Wayland compositor
# (weston) beside the test's X display: X11 whenever there is an X display, even
# in a Wayland session; Wayland when there is none, with the application id as
# its app_id; an explicit QT_QPA_PLATFORM as given. Under Wayland, where the
# compositor tells no place: a start and a save keep the stored bounds, and a
# resize (dragged in a weston drawn on the X display, the headless one having no
# pointer) stores the outer size the compositor shows, which the next X11 start
# opens the clock's frame at.
# usage: platform.sh (TOLVO_BINARY names the program, DISPLAY the X display)
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "no X display"
[ -n "${TOLVO_BINARY:-}" ] || fail "TOLVO_BINARY is not set: run through ctest, or set it to the program"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
trap 'kill "${clock:-}" "${weston:-}" "${weston_x11:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$runtime"' EXIT
weston --backend=headless-backend.so --socket=wayland-tolvo --no-config --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 300); do
    [ -S "$runtime/wayland-tolvo" ] && break
    sleep 0.1
done
[ -S "$runtime/wayland-tolvo" ] || { cat "$runtime/weston.log"; fail "weston did not start"; }

# start NAME [-u VAR]... [VAR=VALUE]...: the clock in a fresh configuration folder, its Wayland
# traffic logged to $runtime/NAME.log
start() {
    local name=$1
    shift
    local compositor=$weston
    [ "${socket:-wayland-tolvo}" = wayland-tolvo ] || compositor=$weston_x11
    if ! [ -S "$runtime/${socket:-wayland-tolvo}" ] || ! kill -0 "$compositor" 2>/dev/null; then
        cat "$runtime/weston.log" "$runtime/weston-x11.log" 2>/dev/null || true
        fail "weston is gone before the clock $name starts"
    fi
    mkdir -p "$runtime/$name.config"
    env -u QT_QPA_PLATFORM "$@" XDG_CONFIG_HOME="$runtime/$name.config" \
        WAYLAND_DISPLAY="${socket:-wayland-tolvo}" WAYLAND_DEBUG=client "$TOLVO_BINARY" \
        2>"$runtime/$name.log" &
    clock=$!
}
x_window() {
    for _ in $(seq 300); do
        wmctrl -l -p | awk -v p="$clock" '$3 == p && $5 == "Tolvo" && $6 == "Clock" {f = 1} END {exit !f}' &&
            return 0
        kill -0 "$clock" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
wayland_toplevel() {
    for _ in $(seq 300); do
        grep -q 'xdg_toplevel@[0-9]*\.set_title("Tolvo Clock")' "$runtime/$1.log" && return 0
        kill -0 "$clock" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# ended: the clock, sent SIGTERM, ends within 20 s; its exit status in $status.
# The watchdog is told by a file, never by a signal: a subshell signalled as it
# starts would run this script's exit trap.
ended() {
    local pid=$clock
    (
        for _ in $(seq 200); do
            [ -e "$runtime/ended.$pid" ] && exit 0
            sleep 0.1
        done
        echo "the clock's threads wait in:" >&2
        for task in /proc/"$pid"/task/*; do
            echo "  $(cat "$task/comm" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)" >&2
        done
        touch "$runtime/stuck.$pid"
        kill -KILL "$pid"
    ) &
    local watchdog=$!
    status=0
    wait "$pid" || status=$?
    touch "$runtime/ended.$pid"
    wait "$watchdog" || true
    clock=
    [ ! -e "$runtime/stuck.$pid" ] || fail "the clock did not end within 20 s of SIGTERM"
}
stop() {
    kill "$clock" 2>/dev/null || true
    ended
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

# bounds NAME: the stored Top Left Height Width of the clock NAME, one line
bounds() {
    awk -F= '$1 == "Top" {t = $2} $1 == "Left" {l = $2} $1 == "Height" {h = $2} $1 == "Width" {w = $2}
        END {print t, l, h, w}' "$runtime/$1.config/Tolvo.ini"
}
# stored NAME KEY=VALUE...: the clock NAME's settings file, saving at the end
stored() {
    local name=$1
    shift
    mkdir -p "$runtime/$name.config"
    { echo "[Properties]"; printf '%s\n' "$@" SaveOnExit=1; } >"$runtime/$name.config/Tolvo.ini"
}
# shown NAME: the clock has drawn into a surface the compositor configured
shown() {
    for _ in $(seq 300); do
        grep -A50 'xdg_surface@[0-9]*\.ack_configure' "$runtime/$1.log" | grep -q 'wl_surface@[0-9]*\.commit' &&
            return 0
        kill -0 "$clock" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# saved: the end of the session (SIGTERM) saves and ends the clock with 0
saved() {
    kill -TERM "$clock"
    ended
    [ "$status" = 0 ] || fail "the clock ended with $status at the end of the session"
}

stored still Top=40 Left=50 Height=90 Width=300
start still -u DISPLAY
shown still || { cat "$runtime/still.log"; fail "under Wayland: no window shown"; }
saved
[ "$(bounds still)" = "40 50 90 300" ] ||
    fail "under Wayland a start and a save stored Top Left Height Width $(bounds still), not 40 50 90 300"
echo "under Wayland, a start and a save: the bounds as they were"

# A weston with a pointer: drawn in a window on the test's X display, driven by xdotool.
weston --backend=x11-backend.so --use-pixman --width=480 --height=320 --socket=wayland-tolvo-x11 \
    --no-config --idle-time=0 >"$runtime/weston-x11.log" 2>&1 &
weston_x11=$!
for _ in $(seq 300); do
    output=$(wmctrl -l | awk '/Weston Compositor/ {print $1; exit}')
    [ -n "$output" ] && [ -S "$runtime/wayland-tolvo-x11" ] && break
    sleep 0.1
done
[ -n "$output" ] || { cat "$runtime/weston-x11.log"; fail "weston on the X display did not start"; }
stored resized Top=40 Left=50 Height=90 Width=300 MainColor=255
socket=wayland-tolvo-x11 start resized -u DISPLAY
shown resized || { cat "$runtime/resized.log"; fail "under weston on X: no window shown"; }
# The clock's red panel in weston's output: the lowest, rightmost red pixel.
corner=
for _ in $(seq 300); do
    box=$(xwd -silent -id "$output" | convert xwd:- -fill black +opaque '#FF0000' -format '%@' info: 2>/dev/null ||
        true)
    corner=$(echo "$box" | awk -F'[x+]' '$1 > 0 {print $3 + $1 - 1, $4 + $2 - 1}')
    [ -n "$corner" ] && break
    sleep 0.1
done
[ -n "$corner" ] || fail "the clock's red panel is not in weston's output"
read -r right bottom <<<"$corner"
origin_x=$(xwininfo -id "$output" | awk '/Absolute upper-left X/ {print $4}')
origin_y=$(xwininfo -id "$output" | awk '/Absolute upper-left Y/ {print $4}')
# weston's own resize: Super and the right button dragged from the window's
# lower right third moves its lower right corner.
# weston takes the pointer as entering its window only from a move inside it.
xdotool mousemove $((origin_x + 5)) $((origin_y + 5))
sleep 0.2
xdotool mousemove $((origin_x + right - 10)) $((origin_y + bottom - 10))
sleep 0.2
xdotool mousemove_relative 1 1
sleep 0.2
xdotool keydown super mousedown 3
for _ in 1 2 3 4 5; do
    xdotool mousemove_relative -- 10 6
    sleep 0.1
done
xdotool mouseup 3 keyup super
# The size the compositor last gave, its window geometry: the clock with Qt's
# title bar and borders; taken once the clock has drawn at it three looks running.
size='' last='' steady=0
for _ in $(seq 100); do
    size=$(grep -o 'xdg_toplevel@[0-9]*\.configure([1-9][0-9]*, [1-9][0-9]*' "$runtime/resized.log" |
        tail -1 | sed 's/.*(//; s/, / /' || true)
    drawn=$(grep -o 'set_window_geometry(0, 0, [0-9]*, [0-9]*' "$runtime/resized.log" | tail -1 |
        sed 's/.*0, 0, //; s/, / /' || true)
    if [ -n "$size" ] && [ "$size" = "$drawn" ] && [ "$size" = "$last" ]; then
        steady=$((steady + 1))
        [ "$steady" -ge 3 ] && break
    else
        steady=0
    fi
    last=$size
    sleep 0.1
done
[ "$steady" -ge 3 ] || { cat "$runtime/weston-x11.log"; fail "weston did not resize the clock (last asked: ${size:-nothing})"; }
read -r width height <<<"$size"
saved
[ "$(bounds resized)" = "40 50 $height $width" ] ||
    fail "a resize under Wayland to $width x $height stored Top Left Height Width $(bounds resized)"
echo "under Wayland, a resize to $width x $height: stored as the outer size, the place as it was"

# The next start on X11 opens the clock's frame at that outer size.
mkdir -p "$runtime/next.config"
cp "$runtime/resized.config/Tolvo.ini" "$runtime/next.config/"
start next
x_window || fail "the next start on X11: no window"
window=$(wmctrl -l -p | awk -v p="$clock" '$3 == p {print $1; exit}')
outer=
for _ in $(seq 300); do
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ,)
    client=$(xwininfo -id "$window" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}')
    if [ -n "$extents" ]; then
        read -r left_x right_x top_x bottom_x <<<"$extents"
        read -r client_w client_h <<<"$client"
        outer="$((client_w + left_x + right_x)) $((client_h + top_x + bottom_x))"
        [ "$outer" = "$width $height" ] && break
    fi
    sleep 0.1
done
[ "$outer" = "$width $height" ] || fail "the next start on X11: an outer frame of ${outer:-nothing}, not $width $height"
stop
echo "the next start on X11: the frame at $width x $height"
