#!/usr/bin/env bash
# Runs accessibility.py against the clock on a private session bus with its own
# accessibility bus, on the test's X display.
# usage: accessibility.sh (TOLVO_BINARY names the program)
set -euo pipefail
here=$(realpath "$(dirname "$0")")
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${TOLVO_INNER:-}" ]; then
    exec env TOLVO_INNER=1 dbus-run-session -- "$0" "$@"
fi
config=$(mktemp -d)
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "${clock:-}" "$launcher" 2>/dev/null || true; rm -rf "$config"' EXIT
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
# Qt speaks to the accessibility bus only when asked; a desktop asks through its
# settings, a test through this variable.
XDG_CONFIG_HOME=$config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$TOLVO_BINARY" &
clock=$!
/usr/bin/python3 "$here/accessibility.py"
