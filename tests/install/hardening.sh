#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Checks that a program was built hardened: position-independent, bound at load
# time (BIND_NOW) with read-only relocations (GNU_RELRO), with the stack
# protector, and with glibc's fortified functions.
# usage: hardening.sh [--stripped] PROGRAM
#
# Fortified functions show as imports of __*_chk, but only where a call needs a
# check at run time: a program whose every such call the compiler proved safe
# imports none. Then the debug information must show glibc's fortified wrappers
# inlined; a program with neither fails, unless --stripped says that the debug
# information went with the strip (the unstripped build is checked on its own).
# With debug information, every compile unit must also name the compiler's
# hardening switches and an optimisation level.
set -euo pipefail
stripped=0
if [ "${1-}" = --stripped ]; then
    stripped=1
    shift
fi
program=$1
fail() { echo "FAIL: $program: $*" >&2; exit 1; }
[ -f "$program" ] || fail "missing"

header=$(readelf -hW "$program")
dynamic=$(readelf -dW "$program")
segments=$(readelf -lW "$program")
imports=$(nm -D --undefined-only "$program" | awk '{print $2}' | sed 's/@.*//')

grep -Eq '^ *Type: +DYN ' <<<"$header" || fail "not PIE (ELF type $(sed -n 's/^ *Type: *//p' <<<"$header"))"
grep -q 'INTERP' <<<"$segments" || fail "not PIE (no program interpreter: a shared library)"
grep -Eq '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "not PIE (no PIE flag)"
grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "no BIND_NOW"
grep -q 'GNU_RELRO' <<<"$segments" || fail "no GNU_RELRO segment"
grep -qx '__stack_chk_fail' <<<"$imports" || fail "does not import __stack_chk_fail"

checked=$(grep -E '^__.+_chk$' <<<"$imports" | grep -vx '__stack_chk_fail' || true)
if readelf -SW "$program" | grep -q ' \.debug_info '; then
    # -grecord-gcc-switches, on by default, puts the switches in DW_AT_producer.
    producers=$(readelf --debug-dump=info "$program" 2>/dev/null |
        sed -n 's/.*DW_AT_producer *: *\((indirect string, offset: 0x[0-9a-f]*): \)\{0,1\}//p')
    [ -n "$producers" ] || fail "debug information without producers"
    # A later switch of the same kind overrides an earlier one: judge the last.
    last() { tr ' ' '\n' <<<"$2" | grep -Ex -- "$1" | tail -n 1 || true; }
    while IFS= read -r producer; do
        [ "$(last '-f(no-)?stack-protector[a-z-]*' "$producer")" = -fstack-protector-strong ] ||
            fail "compile unit without -fstack-protector-strong: $producer"
        [ "$(last '-f(no-)?stack-clash-protection' "$producer")" = -fstack-clash-protection ] ||
            fail "compile unit without -fstack-clash-protection: $producer"
        last '-f(no-)?cf-protection(=[a-z]+)?' "$producer" | grep -Eqx -- '-fcf-protection(=full)?' ||
            fail "compile unit without -fcf-protection: $producer"
        last '-O[^ ]*' "$producer" | grep -Eqx -- '-O[123s]' ||
            fail "compile unit without -O1, -O2, -O3 or -Os: $producer"
    done < <(sort -u <<<"$producers")
    # The wrappers live in these headers, which glibc includes only when fortifying.
    wrappers=$(readelf --debug-dump=decodedline "$program" 2>/dev/null |
        grep -Eo 'bits/(unistd|stdlib|string_fortified|stdio2|socket2|poll2|wchar2|fcntl2)\.h' |
        sort -u | tr '\n' ' ' || true)
    [ -n "$checked$wrappers" ] || fail "no fortified functions: no __*_chk import and no fortified wrapper"
    echo "fortified: ${checked:+imports $(tr '\n' ' ' <<<"$checked")}${wrappers:+wrappers from $wrappers}"
    echo "every compile unit: -fstack-protector-strong -fstack-clash-protection -fcf-protection, optimised"
elif [ -n "$checked" ]; then
    echo "fortified: imports $(tr '\n' ' ' <<<"$checked")"
elif [ "$stripped" -eq 1 ]; then
    echo "fortified: not visible once stripped (no call left to check at run time)"
else
    fail "no fortified functions: no __*_chk import and no debug information to look in"
fi
echo "$program: PIE, BIND_NOW, GNU_RELRO, __stack_chk_fail: hardened"
