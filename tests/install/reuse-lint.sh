#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Every file of the tree (what git does not ignore) must say under which licence
# and by whom it is: a header of its own, or an entry in .reuse/dep5.
# usage: reuse-lint.sh SOURCE_DIR
set -euo pipefail
rc=0
out=$(reuse --root "$1" lint 2>&1) || rc=$?
if [ "$rc" -ne 0 ]; then
    echo "$out"
    echo "FAIL: reuse lint exited with $rc" >&2
    exit 1
fi
sed -n '/^# SUMMARY/,$p' <<<"$out"
