# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tolvo_add_test(<name> LABEL unit|gui|e2e [SANITIZED] [TIMEOUT <seconds>]
#                SOURCES <file>... [LIBS <library>...])
# tolvo_add_test(<name> LABEL e2e [SANITIZED] [TIMEOUT <seconds>] COMMAND <script> [<arg>...])
# Every test runs with a fixed locale and time zone and knows the program as
# TOLVO_BINARY. A test program runs on the offscreen platform (unit and gui) or
# on the X display that the test runner started (e2e); a script starts the clock
# on the platform it means to test. SANITIZED marks an e2e test that the test
# run repeats against the sanitized program (label sanitized-e2e); the unit and
# gui tests all run there.
function(tolvo_add_test name)
    cmake_parse_arguments(T "SANITIZED" "LABEL;TIMEOUT" "SOURCES;LIBS;COMMAND" ${ARGN})
    set(env "LANG=C.UTF-8" "LC_ALL=" "LC_TIME=" "TZ=UTC" "TOLVO_BINARY=$<TARGET_FILE:tolvo>")
    if(T_COMMAND)
        add_test(NAME ${name} COMMAND ${T_COMMAND})
    else()
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE tolvo_testsupport ${T_LIBS})
        # Ended well before the test's limit, by the signal Qt Test answers with the
        # test function it was in and a stack trace: a program stuck where Qt's
        # per-function watchdog does not look (initTestCase, a handler's wait).
        if(T_TIMEOUT)
            set(limit ${T_TIMEOUT})
        else()
            set(limit 120)
        endif()
        math(EXPR limit "${limit} * 3 / 4")
        add_test(NAME ${name} COMMAND timeout --signal=ABRT --kill-after=10 ${limit}
                                      $<TARGET_FILE:${name}>)
        if(T_LABEL STREQUAL "e2e")
            list(APPEND env "QT_QPA_PLATFORM=xcb")
        else()
            list(APPEND env "QT_QPA_PLATFORM=offscreen")
        endif()
    endif()
    if(TOLVO_SANITIZE)
        # Buffers that system libraries keep for the life of the process are no
        # leak of ours, for the test and for every clock it starts.
        list(APPEND env
             "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitize/lsan.supp:print_suppressions=0")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    if(NOT T_COMMAND)
        # A test function stuck in a wait of the code under test ends with its name
        # and a stack trace, well before the test's own limit ends the program
        # without one.
        math(EXPR function_ms "${T_TIMEOUT} * 500")
        list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_ms}")
    endif()
    set(labels ${T_LABEL})
    if(T_SANITIZED)
        if(NOT T_LABEL STREQUAL "e2e")
            message(FATAL_ERROR "${name}: SANITIZED is for e2e tests; unit and gui tests all run sanitized")
        endif()
        list(APPEND labels sanitized-e2e)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}"
                         TIMEOUT ${T_TIMEOUT})
    if(T_LABEL STREQUAL "e2e")
        # One screen and one pointer: end-to-end tests take turns.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11-display)
    endif()
endfunction()
