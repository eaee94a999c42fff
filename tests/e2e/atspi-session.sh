#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a Python test script on a private session bus with its own accessibility
# bus, on the test's X display: the buses a desktop gives a screen reader.
# usage: atspi-session.sh SCRIPT (TOLVO_BINARY names the program)
set -euo pipefail
: "${TOLVO_BINARY:?is not set: run through ctest, or set it to the program (TOLVO_BINARY=\$PWD/build/tolvo)}"
if [ -z "${TOLVO_ATSPI_SESSION:-}" ]; then
    exec env TOLVO_ATSPI_SESSION=1 dbus-run-session -- "$0" "$@"
fi
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
# Debian's own interpreter, which has the AT-SPI bindings.
PYTHONPATH=$(dirname "$(realpath "$1")") /usr/bin/python3 "$1"
