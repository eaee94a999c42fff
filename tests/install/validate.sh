#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a validator and fails on any finding, a warning or a pedantic hint too.
# usage: validate.sh desktop|appstream FILE
set -euo pipefail
kind=$1 file=$2
[ -f "$file" ] || { echo "FAIL: $file missing" >&2; exit 1; }
case $kind in
desktop)
    # It prints nothing for a clean file; hints and warnings alone keep exit code 0.
    out=$(desktop-file-validate "$file" 2>&1) || { echo "$out"; exit 1; }
    [ -z "$out" ] || { echo "$out"; exit 1; }
    ;;
appstream)
    out=$(appstreamcli validate --no-net --pedantic --no-color "$file" 2>&1) || { echo "$out"; exit 1; }
    # Findings are lines "E:", "W:", "I:" or "P:"; a clean file gets none.
    if grep -Eq '^[EWIP]: ' <<<"$out"; then echo "$out"; exit 1; fi
    ;;
*)
    echo "unknown validator $kind" >&2
    exit 2
    ;;
esac
echo "$out"
echo "$kind: $file: clean"
