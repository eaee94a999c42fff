#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Fails, listing them, when a product source includes a header of a layer above
# its own. Every header is reachable from the top folder, so the compiler cannot
# tell; the order is platform/values, then platform/system and platform/widgets
# (neither includes the other), then settings, dialogs and app.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders a file in the given folder may include from.
allowed() { # folder
    case $1 in
    platform/values) echo "platform/values" ;;
    platform/system) echo "platform/values platform/system" ;;
    platform/widgets) echo "platform/values platform/widgets" ;;
    settings) echo "platform/values platform/system platform/widgets settings" ;;
    dialogs) echo "platform/values platform/system platform/widgets settings dialogs" ;;
    app) echo "platform/values platform/system platform/widgets settings dialogs app" ;;
    *) return 1 ;;
    esac
}

bad=()
for folder in platform/values platform/system platform/widgets settings dialogs app; do
    ok=" $(allowed "$folder") "
    while IFS=: read -r file line include; do
        # The folder of the included header: two parts under platform/, one elsewhere.
        target=$(sed -n 's/^#include "\(platform\/[^/]*\|[^/]*\)\/[^"]*".*/\1/p' <<<"$include")
        [ -n "$target" ] || continue # a header beside the file, or a generated one
        [[ $ok == *" $target "* ]] || bad+=("$file:$line: $folder includes $target")
    done < <(grep -Hn '^#include "' "$folder"/*.cpp "$folder"/*.h 2>/dev/null || true)
done
[ ${#bad[@]} -eq 0 ] && exit 0
echo "Includes that point up a layer (the order is in the README's Contributing section):" >&2
printf '  %s\n' "${bad[@]}" >&2
exit 1
