# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tolvo_add_test(<name> LABEL unit|gui|e2e [SANITIZED] [TIMEOUT <seconds>]
#                SOURCES <file>... [LIBS <library>...])
# tolvo_add_test(<name> LABEL e2e [SANITIZED] [TIMEOUT <seconds>] COMMAND <script> [<arg>...])
# tolvo_add_test(<name> LABEL e2e [TIMEOUT <seconds>] PROGRAM <test> [ARGS <arg>...])
# each with [WM <window manager>] (e2e) and [ENV <VAR=value>...]
# Every test runs with a fixed locale and time zone and knows the program as
# TOLVO_BINARY. A test program runs on the offscreen platform (unit and gui) or
# on an X display of its own (e2e: scripts/test-display.sh, a fresh Xvfb with a
# session bus and a window manager, openbox unless WM <name> says xfwm4, marco or
# none); a script starts the clock on the platform it means to test. PROGRAM runs
# another test's program once more, with its ARGS (such as some of its functions
# under another window manager). SANITIZED marks an e2e test that the test run
# repeats against the sanitized program (label sanitized-e2e); the unit and gui
# tests all run there.
#
# The sanitized build (TOLVO_SANITIZE) builds only what runs sanitized: the
# unit and gui tests, the clock, and the SANITIZED e2e programs that run the
# product's code themselves (LIBS naming one of its libraries). The other
# SANITIZED e2e programs only drive the clock: given TOLVO_TEST_PROGRAMS, the
# build folder of a plain build of the same tree, they come from there and drive
# the sanitized clock.
set(TOLVO_TEST_PROGRAMS "" CACHE PATH
    "A plain build of this tree whose e2e programs drive the sanitized clock")

# Qt's headers parsed once for the test programs of a folder, not once for each
# of their sources: the first program of a folder compiles them, the others reuse
# its header. Once a folder, since Qt Test defines the folder in every source.
# The test programs link with gold where it is to be had: a third of the time of
# the default linker for the same programs. The clock keeps the default one.
find_program(TOLVO_GOLD ld.gold)
if(TOLVO_GOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(TOLVO_TEST_LINK_OPTIONS -fuse-ld=gold)
endif()

function(tolvo_precompiled_qt target)
    get_directory_property(host TOLVO_PCH_HOST)
    if(host)
        target_precompile_headers(${target} REUSE_FROM ${host})
    else()
        target_precompile_headers(${target} PRIVATE <QtTest>)
        set_directory_properties(PROPERTIES TOLVO_PCH_HOST ${target})
    endif()
    # The moc's own source holds no more than the includes of the test's one moc
    # file: reading the large header would cost it more than it saves.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(tolvo_add_test name)
    cmake_parse_arguments(T "SANITIZED" "LABEL;TIMEOUT;WM;PROGRAM" "SOURCES;LIBS;COMMAND;ARGS;ENV"
                          ${ARGN})
    set(e2e FALSE)
    if(T_LABEL STREQUAL "e2e")
        set(e2e TRUE)
    endif()
    if(T_SANITIZED AND NOT e2e)
        message(FATAL_ERROR "${name}: SANITIZED is for e2e tests; unit and gui tests all run sanitized")
    endif()
    if(TOLVO_SANITIZE AND e2e AND NOT T_SANITIZED)
        return()
    endif()
    if(NOT T_WM)
        set(T_WM openbox)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(env "LANG=C.UTF-8" "LC_ALL=" "LC_TIME=" "TZ=UTC" "TOLVO_BINARY=$<TARGET_FILE:tolvo>")
    if(T_COMMAND)
        set(command ${T_COMMAND})
    else()
        if(T_PROGRAM)
            set(program $<TARGET_FILE:${T_PROGRAM}>)
        else()
            set(drives_only TRUE)
            foreach(lib IN LISTS T_LIBS)
                if(lib MATCHES "^tolvo_")
                    set(drives_only FALSE)
                endif()
            endforeach()
            if(TOLVO_SANITIZE AND e2e AND drives_only AND TOLVO_TEST_PROGRAMS)
                file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
                set(program ${TOLVO_TEST_PROGRAMS}/${folder}/${name})
            else()
                add_executable(${name} ${T_SOURCES})
                target_link_libraries(${name} PRIVATE tolvo_testsupport ${T_LIBS})
                tolvo_precompiled_qt(${name})
                if(TOLVO_TEST_LINK_OPTIONS)
                    target_link_options(${name} PRIVATE ${TOLVO_TEST_LINK_OPTIONS})
                endif()
                set(program $<TARGET_FILE:${name}>)
            endif()
        endif()
        # Ended well before the test's limit, by the signal Qt Test answers with the
        # test function it was in and a stack trace: a program stuck where Qt's
        # per-function watchdog does not look (initTestCase, a handler's wait).
        math(EXPR limit "${T_TIMEOUT} * 3 / 4")
        set(command timeout --signal=ABRT --kill-after=10 ${limit} ${program} ${T_ARGS})
        if(e2e)
            list(APPEND env "QT_QPA_PLATFORM=xcb")
        else()
            list(APPEND env "QT_QPA_PLATFORM=offscreen")
        endif()
        # A test function stuck in a wait of the code under test ends with its name
        # and a stack trace, well before the test's own limit ends the program
        # without one.
        math(EXPR function_ms "${T_TIMEOUT} * 500")
        list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_ms}")
    endif()
    if(e2e)
        # A display of its own: e2e tests run side by side.
        set(command ${PROJECT_SOURCE_DIR}/scripts/test-display.sh --wm ${T_WM} ${command})
    endif()
    add_test(NAME ${name} COMMAND ${command})
    if(TOLVO_SANITIZE)
        # Buffers that system libraries keep for the life of the process are no
        # leak of ours, for the test and for every clock it starts.
        list(APPEND env
             "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitize/lsan.supp:print_suppressions=0")
    endif()
    # Its own variables last, over the ones above.
    list(APPEND env ${T_ENV})
    set(labels ${T_LABEL})
    if(T_SANITIZED)
        list(APPEND labels sanitized-e2e)
    endif()
    # A test given a longer limit is a longer one: ctest starts it first (until it
    # has run times of its own), so a run does not end waiting on it alone.
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}"
                         TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT})
    if(e2e)
        # A window manager other than openbox that cannot start skips the test
        # (test-display.sh's own line, not a test program's exit code).
        set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION
                             "(^|\n)SKIP: window manager [a-z0-9]+ ")
    endif()
endfunction()
