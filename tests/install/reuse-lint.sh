#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Every file of the tree (what git does not ignore) must say under which licence
# and by whom it is: a header of its own, or an entry in .reuse/dep5.
# usage: reuse-lint.sh SOURCE_DIR
set -euo pipefail
root=$1
if ! git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Without git (a tarball, a minimal chroot) reuse cannot read .gitignore: lint
    # a copy of the tree without what .gitignore leaves out.
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    tar -C "$root" --exclude=./.git --exclude=./build --exclude='./build-*' \
        --exclude=__pycache__ --exclude='*.user' -cf - . | tar -C "$copy" -xf -
    root=$copy
fi
rc=0
out=$(reuse --root "$root" lint 2>&1) || rc=$?
if [ "$rc" -ne 0 ]; then
    echo "$out"
    echo "FAIL: reuse lint exited with $rc" >&2
    exit 1
fi
sed -n '/^# SUMMARY/,$p' <<<"$out"
