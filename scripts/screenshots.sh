#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Writes pictures of the clock and its two dialogs to docs/ (or OUT_DIR), each
# window with its frame, taken on the current X display (make screenshots runs
# this on a fresh Xvfb with openbox). The clock starts from default settings.
# usage: screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${TOLVO_BINARY:-build/tolvo}")
out=${1:-docs}
mkdir -p "$out"
config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb
"$binary" &
pid=$!

window() { # title: the clock's window with that title, once it is shown
    local id
    for _ in $(seq 300); do
        id=$(wmctrl -l -p | awk -v p="$pid" -v t="$1" \
            '$3 == p { s = $5; for (i = 6; i <= NF; i++) s = s " " $i; if (s == t) print $1 }' | head -n1)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    echo "no window '$1'" >&2
    exit 1
}

shot() { # id file: the window with its frame, as a PNG
    local id=$1 file=$2 x y w h l r t b
    sleep 1.2 # let it paint, and the clock tick once
    read -r x y w h < <(xwininfo -id "$id" |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    IFS=', ' read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //')
    import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$file"
    echo "$file: $(identify -format '%wx%h' "$file")"
}

gone() { # title: waits until the clock has no window with that title
    for _ in $(seq 300); do
        wmctrl -l -p | awk -v p="$pid" '$3 == p' | grep -q " $1\$" || return 0
        sleep 0.1
    done
}

active() { # id: waits until the window manager has made it active, with the keyboard
    local want
    want=$(($1))
    for _ in $(seq 300); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$want" ] &&
            [ "$(xdotool getwindowfocus 2>/dev/null)" = "$want" ] && return
        sleep 0.1
    done
    echo "window $1 did not become active" >&2
    exit 1
}

menu() { # waits until the clock's popup menu (an override-redirect window) is mapped
    local id
    for _ in $(seq 300); do
        for id in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
            xwininfo -id "$id" | grep -q 'Override Redirect State: yes' && return
        done
        sleep 0.1
    done
    echo "no menu" >&2
    exit 1
}

clock=$(window "Tolvo Clock")
shot "$clock" "$out/clock.png"

# The dialogs, from the clock's menu by the keyboard.
for item in "1 Options options" "2 About about"; do
    read -r place title file <<<"$item"
    wmctrl -i -a "$clock"
    active "$clock"
    xdotool key shift+F10
    menu
    for _ in $(seq "$place"); do xdotool key Down; done
    xdotool key Return
    dialog=$(window "$title")
    shot "$dialog" "$out/$file.png"
    xdotool key Escape
    gone "$title"
done
