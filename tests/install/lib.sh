# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Shared by the package tests.
fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts BINARY on $DISPLAY with a fresh configuration folder, waits for its
# "Tolvo Clock" window, checks that its class is the desktop entry's
# StartupWMClass (tolvo), closes it through the window manager and expects a
# clean exit.
run_clock() {
    local binary=$1 config id="" pid rc
    config=$(mktemp -d)
    XDG_CONFIG_HOME=$config "$binary" &
    pid=$!
    for _ in $(seq 100); do
        id=$(wmctrl -l -p | awk -v p="$pid" '$3 == p && $5 == "Tolvo" && $6 == "Clock" {print $1}')
        [ -n "$id" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$id" ]; then
        kill "$pid" 2>/dev/null || true
        rm -rf "$config"
        fail "$binary showed no 'Tolvo Clock' window"
    fi
    echo "$binary: window $id, $(xprop -id "$id" WM_CLASS)"
    xprop -id "$id" WM_CLASS | grep -q '= "tolvo", "tolvo"$' || fail "the window's class is not tolvo"
    wmctrl -i -c "$id"
    rc=0
    wait "$pid" || rc=$?
    rm -rf "$config"
    [ "$rc" -eq 0 ] || fail "$binary exited with $rc after its window was closed"
}
