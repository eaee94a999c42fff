#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs lintian on the package with every tag shown, info, pedantic and
# overridden ones too, and fails on any error or warning, on any hardening tag
# and on any override but the one below.
# usage: lintian.sh DEB
set -euo pipefail
deb=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "$deb missing"
err=$(mktemp)
trap 'rm -f "$err"' EXIT
rc=0
out=$(lintian --pedantic --display-info --show-overrides --fail-on none "$deb" 2>"$err") || rc=$?
# lintian warns that it runs as root; anything else on stderr is a fault.
grep -v '^running with root privileges is not recommended!$' "$err" >&2 && fail "lintian: $(cat "$err")"
[ "$rc" -eq 0 ] || fail "lintian exited with $rc"
echo "lintian --pedantic --display-info --show-overrides $deb:"
echo "${out:-(nothing)}"
bad=$(grep -E '^[EW]: |^[^O]: [^ ]+ hardening-' <<<"$out" || true)
[ -z "$bad" ] || fail "lintian:"$'\n'"$bad"
# An override must not hide a fault: the one allowed is the fortify hint, which
# cannot see calls proven safe when compiled; install_hardening looks for the
# fortified functions in the build instead.
overridden=$(grep -E '^O: ' <<<"$out" | grep -vxF 'O: tolvo: hardening-no-fortify-functions [usr/bin/tolvo]' || true)
[ -z "$overridden" ] || fail "overridden:"$'\n'"$overridden"
echo "lintian: no error, no warning, no hardening tag"
