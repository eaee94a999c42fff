#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails, listing them, when any C++ file of the tree (tracked, or new and not
# ignored) differs from what clang-format makes of it with the repository's
# .clang-format. `clang-format -i FILE...` puts them right.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null ||
    { echo "check-format.sh: clang-format is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t listed < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t listed < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
fi
files=()
for f in "${listed[@]}"; do
    [ -f "$f" ] && files+=("$f") # a tracked file deleted in the working tree is gone
done
[ ${#files[@]} -gt 0 ] || { echo "check-format.sh: no C++ files found" >&2; exit 1; }

rc=0
out=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) || rc=$?
[ "$rc" -eq 0 ] && exit 0
bad=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
if [ -z "$bad" ]; then
    # clang-format itself failed (an unreadable file, a bad .clang-format).
    echo "$out" >&2
    exit 1
fi
echo "Not formatted as .clang-format says (clang-format -i puts them right):" >&2
sed 's/^/  /' <<<"$bad" >&2
exit 1
