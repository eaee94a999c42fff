#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package, checks its control fields and its tree, unpacks it,
# starts the unpacked clock on the test's display and removes it again.
# usage: package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
here=$(dirname "$0")
. "$here/lib.sh"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack"; }
deb=$(ls "$out"/tolvo_*.deb)
echo "built $deb"

[ "$(dpkg-deb -f "$deb" Package)" = tolvo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0 ] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# From shlibdeps: the Qt libraries the binary links, with versions.
names=$(sed 's/, /\n/g' <<<"$depends" | sed -E 's/ \(>= [^)]+\)$/ versioned/')
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
    grep -qxF "$lib versioned" <<<"$names" || fail "Depends lacks a versioned $lib"
done
grep -qxF qt6-wayland <<<"$names" || fail "Depends lacks qt6-wayland"

expected=$(printf '%s\n' ./usr/bin/tolvo \
    ./usr/share/applications/io.github.tolvo.clock.desktop \
    ./usr/share/doc/tolvo/changelog.gz \
    ./usr/share/doc/tolvo/copyright \
    ./usr/share/icons/hicolor/32x32/apps/io.github.tolvo.clock.png \
    ./usr/share/icons/hicolor/scalable/apps/io.github.tolvo.clock.svg \
    ./usr/share/man/man1/tolvo.1.gz \
    ./usr/share/metainfo/io.github.tolvo.clock.metainfo.xml | sort)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
[ "$actual" = "$expected" ] || fail "package files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
# Everything belongs to root and nothing but the program is executable.
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad = 1; print} END {exit bad}' || fail "files not owned by root"
dpkg-deb -c "$deb" | awk '$1 ~ /^-..x/ && $6 != "./usr/bin/tolvo" {bad = 1; print} END {exit bad}' ||
    fail "executable data files"

root=$out/root
dpkg-deb -x "$deb" "$root"
[ -z "$(readelf -d "$root/usr/bin/tolvo" | grep -E 'RPATH|RUNPATH')" ] || fail "the binary keeps a run path"
"$here/hardening.sh" --stripped "$root/usr/bin/tolvo"

# The licence, in Debian's machine-readable form, and the release in the changelog.
doc=$root/usr/share/doc/tolvo
head -n 1 "$doc/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
awk '/^Files: \*$/ {f = 1; next} /^$/ {f = 0} f && /^License: /' "$doc/copyright" |
    grep -qx 'License: GPL-3.0-or-later' || fail "copyright does not put the files under GPL-3.0-or-later"
grep -qF '/usr/share/common-licenses/GPL-3' "$doc/copyright" || fail "copyright does not point to the GPL's text"
gzip -t "$doc/changelog.gz" || fail "changelog.gz is no gzip file"
zcat "$doc/changelog.gz" | head -n 1 | grep -Eq '^tolvo \(1\.0\) [a-z]+; urgency=' ||
    fail "changelog.gz does not start with the 1.0 entry"
run_clock "$root/usr/bin/tolvo"
rm -rf "$root"
[ ! -e "$root" ] || fail "unpacked tree not removed"
echo "package: ok"
