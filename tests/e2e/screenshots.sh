#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the screenshot script into a fresh folder and checks its pictures: PNGs of
# the windows with their frames, the clock's blue panel in its picture.
# The metainfo's pictures must be of the sizes it gives for them.
# usage: screenshots.sh SCRIPT METAINFO
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$1" "$out"
size() { identify -format '%wx%h' "$out/$1"; }
[ "$(size clock.png)" = 321x81 ] || fail "clock.png is $(size clock.png), not 321x81"
centre=$(convert "$out/clock.png" -crop 10x4+20+50 +repage -format '%[pixel:p{0,0}]' info:)
[ "$centre" = "srgb(0,0,255)" ] || [ "$centre" = blue ] || fail "clock.png shows $centre, not the blue panel"
# The dialogs at 96 dpi, with a frame that adds no more than 40 pixels either way.
for item in "options.png 340 166" "about.png 392 174"; do
    read -r file w h <<<"$item"
    pw=$(identify -format '%w' "$out/$file") ph=$(identify -format '%h' "$out/$file")
    [ "$pw" -ge "$w" ] && [ "$pw" -le $((w + 40)) ] && [ "$ph" -ge "$h" ] && [ "$ph" -le $((h + 40)) ] ||
        fail "$file is ${pw}x$ph, not the dialog's ${w}x$h with its frame"
done
grep -o '<image type="source" width="[0-9]*" height="[0-9]*">[^<]*</image>' "$2" |
    sed -E 's|.*width="([0-9]+)" height="([0-9]+)">.*/([^/<]+)</image>|\3 \1x\2|' >"$out/declared"
[ -s "$out/declared" ] || fail "the metainfo names no pictures"
while read -r file declared; do
    [ "$(identify -format '%wx%h' "$out/$file")" = "$declared" ] ||
        fail "the metainfo gives $file as $declared, the picture is $(identify -format '%wx%h' "$out/$file")"
done <"$out/declared"
echo "screenshots: ok"
