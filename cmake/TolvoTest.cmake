# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# tolvo_add_test(<name> LABEL unit|gui|e2e SOURCES ... [LIBS ...])
# Every test runs with a fixed locale and time zone; unit and gui tests on the
# offscreen platform, e2e tests on the X display that the test runner started.
function(tolvo_add_test name)
    cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE tolvo_testsupport ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(platform offscreen)
    if(T_LABEL STREQUAL "e2e")
        set(platform xcb)
    endif()
    set(env "LANG=C.UTF-8" "LC_ALL=" "LC_TIME=" "TZ=UTC" "QT_QPA_PLATFORM=${platform}"
        "TOLVO_BINARY=$<TARGET_FILE:tolvo>")
    if(TOLVO_SANITIZE)
        # Buffers that system libraries keep for the life of the process are no
        # leak of ours, for the test and for every clock it starts.
        list(APPEND env
             "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitize/lsan.supp:print_suppressions=0")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${env}"
                         TIMEOUT ${T_TIMEOUT})
    if(T_LABEL STREQUAL "e2e")
        # One screen and one pointer: end-to-end tests take turns.
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11-display)
    endif()
endfunction()
