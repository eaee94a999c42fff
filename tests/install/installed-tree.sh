#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the build into a fresh prefix and checks that the tree holds what a
# desktop looks for, under the names the program itself uses.
# usage: installed-tree.sh BUILD_DIR PREFIX APP_ID
set -euo pipefail
build=$1 prefix=$2 id=$3
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=$(printf '%s\n' bin/tolvo \
    "share/applications/$id.desktop" \
    "share/icons/hicolor/32x32/apps/$id.png" \
    "share/icons/hicolor/scalable/apps/$id.svg" \
    "share/metainfo/$id.metainfo.xml" \
    share/man/man1/tolvo.1.gz | sort)
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

[ -x "$prefix/bin/tolvo" ] || fail "bin/tolvo is not executable"
file -b "$prefix/share/icons/hicolor/32x32/apps/$id.png" | grep -q 'PNG image data, 32 x 32' ||
    fail "the hicolor PNG is not 32 x 32"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

desktop=$prefix/share/applications/$id.desktop
field() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(field Name)" = "Tolvo Clock" ] || fail "Name is '$(field Name)'"
[ "$(field Exec)" = tolvo ] || fail "Exec is '$(field Exec)'"
[ "$(field Icon)" = "$id" ] || fail "Icon is '$(field Icon)'"
[ "$(field Categories)" = "Utility;Clock;" ] || fail "Categories is '$(field Categories)'"
# Qt names the window class after the program: the desktop matches the window by it.
[ "$(field StartupWMClass)" = tolvo ] || fail "StartupWMClass is '$(field StartupWMClass)'"

metainfo=$prefix/share/metainfo/$id.metainfo.xml
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
grep -q '<release version="1.0" date="1997-10-20"' "$metainfo" || fail "release 1.0 of 1997-10-20 missing"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "the metainfo does not name GPL-3.0-or-later"
# The window names the same desktop entry, so a desktop matches it to its entry and icon.
strings -a -el "$prefix/bin/tolvo" | grep -qx "$id" || fail "the binary does not name $id"

warnings=$(zcat "$prefix/share/man/man1/tolvo.1.gz" | groff -man -ww -z 2>&1) || true
[ -z "$warnings" ] || fail "man page: $warnings"
zcat "$prefix/share/man/man1/tolvo.1.gz" | grep -q '^\.TH TOLVO 1' || fail "man page has no title"
# Each file named in FILES is an entry of its own, its tag right after .TP, not
# a name run into the entry before.
untagged=$(zcat "$prefix/share/man/man1/tolvo.1.gz" |
    awk '/^\.SH/ {files = $2 == "FILES"}
         files && /^\.(I|B|BI|IR|BR) [~$\/]/ && prev != ".TP" {print} {prev = $0}')
[ -z "$untagged" ] || fail "man page: in FILES, not a tag of its own: $untagged"
echo "installed tree in $prefix: ok"
