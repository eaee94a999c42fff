#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds small programs with all of the hardening flags and with one taken away
# at a time, and expects hardening.sh to pass the first and to name what each
# other one lacks.
# usage: hardening-probes.sh CXX
set -euo pipefail
cxx=$1
here=$(dirname "$0")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A read whose length is known only at run time: glibc checks it, __read_chk.
cat >"$work/runtime.cpp" <<'EOF'
#include <unistd.h>
int main(int argc, char**)
{
    char buf[16];
    return int(read(0, buf, size_t(argc) * 4));
}
EOF
# Like the clock's reads: the length is the buffer's size, proven at compile time.
cat >"$work/proven.cpp" <<'EOF'
#include <unistd.h>
int main()
{
    char buf[16];
    return int(read(0, buf, sizeof buf));
}
EOF

hardened="-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection
          -fPIE -pie -Wl,-z,relro -Wl,-z,now"
# name | source | flags after the hardened ones | what the check must say ("" = passes)
rows=(
    "hardened|runtime|-g0|"
    "hardened, debug information|runtime|-g|"
    "proven calls, debug information|proven|-g|"
    "proven calls, stripped, said so|proven|-g0 --stripped|"
    "proven calls, stripped|proven|-g0|no fortified functions"
    "not PIE|runtime|-g0 -fno-pie -no-pie|not PIE"
    "lazy binding|runtime|-g0 -Wl,-z,lazy|no BIND_NOW"
    "no RELRO|runtime|-g0 -Wl,-z,norelro|no GNU_RELRO"
    "no stack protector|runtime|-g0 -fno-stack-protector|does not import __stack_chk_fail"
    "not fortified|runtime|-g0 -U_FORTIFY_SOURCE|no fortified functions"
    "not fortified, debug information|proven|-g -U_FORTIFY_SOURCE|no fortified functions"
    "no stack clash protection|runtime|-g -fno-stack-clash-protection|without -fstack-clash-protection"
    "no control-flow protection|runtime|-g -fcf-protection=none|without -fcf-protection"
    "weaker stack protector|runtime|-g -fstack-protector|without -fstack-protector-strong"
    "not optimised|runtime|-g -O0 -U_FORTIFY_SOURCE|without -O1"
)
for row in "${rows[@]}"; do
    IFS='|' read -r name source extra expected <<<"$row"
    flags=() check=()
    for f in $extra; do
        if [ "$f" = --stripped ]; then check+=(--stripped); else flags+=("$f"); fi
    done
    # shellcheck disable=SC2086
    "$cxx" $hardened "${flags[@]}" -o "$work/probe" "$work/$source.cpp" 2>"$work/cc.log" ||
        { cat "$work/cc.log"; fail "$name: does not build"; }
    rc=0
    out=$("$here/hardening.sh" "${check[@]}" "$work/probe" 2>&1) || rc=$?
    if [ -z "$expected" ]; then
        [ "$rc" -eq 0 ] || fail "$name: rejected: $out"
    else
        [ "$rc" -ne 0 ] || fail "$name: passed, expected '$expected'"
        grep -qF -- "$expected" <<<"$out" || fail "$name: expected '$expected', got: $out"
    fi
    echo "$name: ${expected:-passes}"
done
echo "hardening check: ok"
