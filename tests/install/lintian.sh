#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs lintian on the package with every tag shown, info, pedantic and
# overridden ones too, and fails on any error, warning or information tag, on
# any hardening tag and on any override: the package carries none, so an
# override that comes back, used or not, shows here.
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
bad=$(grep -E '^[EWIO]: |^.: [^ ]+ hardening-' <<<"$out" || true)
[ -z "$bad" ] || fail "lintian:"$'\n'"$bad"
echo "lintian: no error, warning, information or hardening tag, and no override"
