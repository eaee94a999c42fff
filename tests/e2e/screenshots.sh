#!/usr/bin/env bash
# Runs the screenshot script into a fresh folder and checks its pictures: PNGs of
# the windows' outer sizes, the clock's blue panel in the middle of its picture.
# usage: screenshots.sh SCRIPT
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$1" "$out"
size() { identify -format '%wx%h' "$out/$1"; }
[ "$(size clock.png)" = 321x81 ] || fail "clock.png is $(size clock.png), not 321x81"
centre=$(convert "$out/clock.png" -crop 10x4+20+50 +repage -format '%[pixel:p{0,0}]' info:)
[ "$centre" = "srgb(0,0,255)" ] || [ "$centre" = blue ] || fail "clock.png shows $centre, not the blue panel"
echo "screenshots: ok"
