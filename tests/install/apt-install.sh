#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the package with apt-get into a throwaway copy of this system (an
# overlay over / in a private mount namespace), starts the installed clock on the
# test's display, removes the package with apt-get and checks that nothing of it
# is left. The real system is never touched.
# usage: apt-install.sh DEB
set -euo pipefail
deb=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
. "$here/lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing with apt-get needs root (a private mount namespace)"; exit 77; }
# A container may refuse namespaces; in a chroot "/" is no mount point and cannot
# be made private, and an overlay mounted then would show on the real system.
why=$(unshare -m --propagation private true 2>&1) ||
    { echo "SKIP: no private mount namespace here (${why##*: })"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper" "$work/work" "$work/root"

export deb here work
unshare -m --propagation private bash -euo pipefail -c '
    . "$here/lib.sh"
    root=$work/root
    mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$root" ||
        { echo "SKIP: no overlay file system here"; exit 77; }
    for d in proc sys dev; do mount --rbind "/$d" "$root/$d"; done
    [ -d /tmp/.X11-unix ] && mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    cp "$deb" "$root/tmp/tolvo.deb"
    in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive "$@"; }

    in_root apt-get install -y -q --no-install-recommends /tmp/tolvo.deb </dev/null >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "apt-get install"; }
    grep -E "^(Setting up|Unpacking) tolvo" "$work/install.log"
    [ "$(in_root dpkg-query -W -f="\${Status}" tolvo)" = "install ok installed" ] || fail "not installed"
    listed=$(in_root dpkg -L tolvo)
    for f in /usr/bin/tolvo /usr/share/applications/io.github.tolvo.clock.desktop \
        /usr/share/metainfo/io.github.tolvo.clock.metainfo.xml /usr/share/man/man1/tolvo.1.gz; do
        grep -qxF "$f" <<<"$listed" || fail "dpkg -L tolvo lacks $f"
    done
    in_root which tolvo | grep -qx /usr/bin/tolvo || fail "tolvo is not on PATH"
    in_root env MANWIDTH=80 man -P cat tolvo 2>/dev/null | grep -q "tolvo - a desktop clock" ||
        fail "man tolvo does not show the page"
    in_root bash -c ". \"$here/lib.sh\"; run_clock tolvo"

    in_root apt-get purge -y -q tolvo </dev/null >"$work/remove.log" 2>&1 ||
        { cat "$work/remove.log"; fail "apt-get purge"; }
    grep -E "^(Removing|Purging) tolvo" "$work/remove.log"
    in_root dpkg-query -W -f="\${Status}" tolvo 2>/dev/null | grep -q "install ok" && fail "still installed"
    for f in $listed; do
        [ -d "$root$f" ] || [ ! -e "$root$f" ] || fail "$f left behind"
    done
    echo "apt-get install and purge in a throwaway root: ok"
'
