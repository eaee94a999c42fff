#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a command on a display of its own: a fresh Xvfb, a private session bus and
# a window manager, all ended afterwards, whatever the command leaves running on
# them. Every e2e test runs through it, so that they can run side by side.
# usage: test-display.sh [--wm openbox|xfwm4|marco|none] COMMAND...
#   XVFB_SCREEN          the screen, 1280x1024x24 unless given; 96 dpi (Xft.dpi)
#   TOLVO_TEST_DISPLAYS  a range of display numbers to keep to, such as 150-159;
#                        any free display otherwise
# Stops with a message before the command when the screen, the bus or openbox does
# not come up. Another window manager that cannot start skips the command: a
# "SKIP:" line with the reason and exit 77.
set -euo pipefail
wm=openbox
if [ "${1:-}" = --wm ]; then
    wm=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: test-display.sh [--wm NAME] COMMAND..." >&2; exit 2; }
screen=${XVFB_SCREEN:-1280x1024x24}
workdir=$(mktemp -d)
pids=()
cleanup() {
    local status=$?
    # The window manager and the bus first, the screen last, so that nothing
    # connected to it sees the display vanish before its own end.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$workdir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
fail() { # message [log]
    echo "test-display.sh: $1" >&2
    [ -s "${2:-}" ] && cat "$2" >&2
    exit 1
}
skip() { # reason
    echo "SKIP: window manager $wm $1"
    exit 77
}
for tool in Xvfb xrdb wmctrl dbus-daemon xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done

# The display numbers to try, in an order of the process's own so that runs side
# by side do not all try the same one first. Xvfb's lock on a display makes the
# choice: a display in use ends the Xvfb at once and the next is tried.
displays=()
if [ -n "${TOLVO_TEST_DISPLAYS:-}" ]; then
    [[ $TOLVO_TEST_DISPLAYS =~ ^([0-9]+)-([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -le "${BASH_REMATCH[2]}" ] ||
        fail "TOLVO_TEST_DISPLAYS is '$TOLVO_TEST_DISPLAYS', not a range such as 150-159"
    first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}
    count=$((last - first + 1))
    for ((i = 0; i < count; i++)); do
        displays+=($((first + ($$ + i) % count)))
    done
fi

# start_xvfb [NUMBER]: 0 once it serves, with its number in $workdir/display
start_xvfb() {
    : >"$workdir/display"
    exec 3>"$workdir/display"
    if [ $# -gt 0 ]; then
        Xvfb ":$1" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
    else
        Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
    fi
    xvfb_pid=$!
    exec 3>&-
    # A busy machine may take a while: 30 s.
    for _ in $(seq 300); do
        [ -s "$workdir/display" ] && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    return 1
}
if [ ${#displays[@]} -eq 0 ]; then
    start_xvfb || fail "Xvfb did not start" "$workdir/xvfb.log"
else
    # All of the range may be taken by other tests for a while: try it again for
    # up to two minutes.
    started=
    deadline=$((SECONDS + 120))
    while [ -z "$started" ] && [ $SECONDS -lt $deadline ]; do
        for n in "${displays[@]}"; do
            [ -e "/tmp/.X$n-lock" ] && continue
            start_xvfb "$n" && { started=1; break; }
        done
        [ -n "$started" ] || sleep 0.5
    done
    [ -n "$started" ] ||
        fail "no display of $TOLVO_TEST_DISPLAYS came free within 120 s" "$workdir/xvfb.log"
fi
pids+=("$xvfb_pid")
DISPLAY=:$(head -n1 "$workdir/display")
export DISPLAY

# A session bus of the display's own: without one, Qt and GLib programs start a
# bus of their own that outlives them.
# A child of this script, not a daemon of its own, so that a test ended from
# outside (ctest's timeout ends the whole tree) takes it along.
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$workdir/bus" >"$workdir/bus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$workdir/bus" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
done
[ -s "$workdir/bus" ] || fail "dbus-daemon did not start" "$workdir/bus.log"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$workdir/bus")
export DBUS_SESSION_BUS_ADDRESS

xrdb -merge <<<"Xft.dpi: 96" || fail "xrdb could not set Xft.dpi on $DISPLAY"
xrdb -query | grep -qxP 'Xft\.dpi:\s*96' || fail "Xft.dpi is not 96 on $DISPLAY"

# The first key xdotool sends moves the server's keyboard over to its XTEST
# device, and every client is told of a new keyboard: openbox then drops all its
# key grabs and takes them again, and a key that comes in between goes to the
# focused window as a plain key (a test's Alt+F4 that closed nothing). One key
# now, before the window manager, makes that move while nobody grabs a key.
xdotool key shift || fail "xdotool could not send a key to $DISPLAY"

# The window manager keeps its settings in the folder of the run.
wm_env=(env HOME="$workdir" XDG_CONFIG_HOME="$workdir/config" XDG_CACHE_HOME="$workdir/cache"
    XDG_DATA_HOME="$workdir/data" GSETTINGS_BACKEND=memory)
case $wm in
openbox) wm_cmd=(openbox --sm-disable) ;;
xfwm4) wm_cmd=(xfwm4 --compositor=off --sm-client-disable) ;;
marco) wm_cmd=(marco --no-composite --sm-disable) ;;
none) wm_cmd=() ;;
*) fail "no such window manager: $wm (openbox, xfwm4, marco or none)" ;;
esac
if [ ${#wm_cmd[@]} -gt 0 ]; then
    if ! command -v "${wm_cmd[0]}" >/dev/null; then
        [ "$wm" = openbox ] && fail "openbox is not installed (scripts/deps.sh installs it)"
        skip "is not installed (scripts/deps.sh installs it)"
    fi
    "${wm_env[@]}" "${wm_cmd[@]}" >"$workdir/wm.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do
        wmctrl -m >/dev/null 2>&1 && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    if ! wmctrl -m >/dev/null 2>&1; then
        [ "$wm" = openbox ] && fail "openbox did not start on $DISPLAY" "$workdir/wm.log"
        skip "did not start on $DISPLAY: $(tail -n1 "$workdir/wm.log")"
    fi
    # Answering wmctrl is not yet managing: openbox answers before its event loop
    # runs, and a window mapped in between can wait unmanaged for the next event.
    # So a window of our own is mapped, seen in the client list, ended and seen
    # gone; a root property changed each round is such a next event.
    for tool in xlogo xprop; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
    done
    probe=tolvo-test-display-probe
    xlogo -geometry 1x1+0+0 -title "$probe" >/dev/null 2>&1 &
    probe_pid=$!
    # Its id once wmctrl lists it; wmctrl fails on a window that goes while it reads.
    probe_id=
    find_probe() {
        local list line
        list=$(wmctrl -l 2>/dev/null) || return 1
        line=$(grep " $probe\$" <<<"$list") || return 1
        probe_id=$(printf '0x%x' "$((${line%% *}))")
    }
    # xfwm4 deletes the list with its last window, which wmctrl takes for no window
    # manager: the property itself is read.
    probe_gone() {
        local clients
        clients=$(xprop -root -notype _NET_CLIENT_LIST 2>/dev/null) || return 1
        ! grep -qw -- "$probe_id" <<<"$clients"
    }
    nudge() { xprop -root -f _TOLVO_TEST_NUDGE 32c -set _TOLVO_TEST_NUDGE "$1" 2>/dev/null || true; }
    gone=
    for i in $(seq 300); do
        nudge "$i"
        find_probe && break
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    kill "$probe_pid" 2>/dev/null || true
    wait "$probe_pid" 2>/dev/null || true
    if [ -n "$probe_id" ]; then
        for i in $(seq 300); do
            nudge "$i"
            probe_gone && { gone=1; break; }
            sleep 0.1
        done
    fi
    xprop -root -remove _TOLVO_TEST_NUDGE 2>/dev/null || true
    if [ -z "$gone" ]; then
        [ "$wm" = openbox ] && fail "openbox did not manage a window on $DISPLAY" "$workdir/wm.log"
        skip "did not manage a window on $DISPLAY: $(tail -n1 "$workdir/wm.log")"
    fi
fi
export TOLVO_TEST_WM=$wm

# Not exec: the cleanup runs when the command ends.
"$@"
