# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The hardening every Debian package gets, for the normal and release builds:
# the flags of dpkg-buildflags when it is there, plus those that this dpkg does
# not give yet (Debian 12's has no stack clash or control-flow protection), and
# all of them set here when there is no dpkg. The sanitizer and fuzz builds keep
# their own flags: ASan and fortified functions check the same calls twice.
option(TOLVO_HARDEN "Build with Debian's hardening flags" ON)
if(NOT TOLVO_HARDEN OR TOLVO_SANITIZE OR TOLVO_FUZZ)
    return()
endif()

set(tolvo_cppflags -D_FORTIFY_SOURCE=2)
set(tolvo_cxxflags -fstack-protector-strong -fstack-clash-protection -fcf-protection
                   -Wformat -Werror=format-security)
set(tolvo_ldflags -Wl,-z,relro -Wl,-z,now)

find_program(TOLVO_DPKG_BUILDFLAGS dpkg-buildflags)
if(TOLVO_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Paths stay absolute, so a debugger finds the sources from any folder.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env
                    "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                    ${TOLVO_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${rc}")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        string(TOLOWER ${kind} var)
        foreach(flag IN LISTS flags)
            # Optimisation and debug information follow CMAKE_BUILD_TYPE.
            if(flag MATCHES "^-D_FORTIFY_SOURCE")
                # dpkg's level wins over ours.
                list(FILTER tolvo_${var} EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
            endif()
            if(NOT flag MATCHES "^-(O.*|g.*)$" AND NOT flag IN_LIST tolvo_${var})
                list(APPEND tolvo_${var} ${flag})
            endif()
        endforeach()
    endforeach()
endif()

# Fortified functions need the optimiser; a Debug build would only warn.
set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
foreach(flag IN LISTS tolvo_cppflags)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
        add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,${optimised}>:${flag}>")
    else()
        add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${flag}>")
    endif()
endforeach()
foreach(flag IN LISTS tolvo_cxxflags)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${flag}>")
endforeach()
add_link_options(${tolvo_ldflags})

# A position-independent program, so that it loads at a random address.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

list(JOIN tolvo_cppflags " " cppflags)
list(JOIN tolvo_cxxflags " " cxxflags)
list(JOIN tolvo_ldflags " " ldflags)
message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}, PIE (fortified in optimised builds)")

# What the install tests check the program against.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(TOLVO_HARDENED ON)
endif()
