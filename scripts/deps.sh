#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages the build, the tests and the clock need; does
# nothing when they are all there.
set -euo pipefail
packages=(
    cmake make g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-liberation2 fonts-dejavu-core
    fonts-dejavu-extra # a family with many styles, for the font chooser's order of them
    xvfb openbox xdotool wmctrl x11-utils x11-xserver-utils imagemagick
    # two more window managers of other families for the window-manager tests; marco
    # aborts at start without the MATE schemas
    xfwm4 marco mate-settings-daemon-common
    qt6-wayland desktop-file-utils appstream dpkg-dev file
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    weston
    clang-14 libclang-rt-14-dev clang-format e2fsprogs util-linux
    libxcb1-dev x11-apps libx11-dev libxdamage-dev libxfixes-dev python3
    libsm-dev # the session manager's end of the session (XSMP), in the clock and its test
    valgrind
    tzdata
    lintian reuse
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
# sudo only now that something is to be installed, and only for another user than root.
SUDO=
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "deps.sh: installing needs root or sudo" >&2; exit 1; }
    SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
