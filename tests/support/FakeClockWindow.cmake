# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# A clock window without a screen, for the settings routines: the tests' and the
# settings benchmark's one implementation of the window's interface besides the
# real window, so a change of that interface cannot pass the tests and break the
# benchmark.
if(NOT TARGET tolvo_fakewindow)
    add_library(tolvo_fakewindow STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeClockWindow.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/FakeClockWindow.h)
    target_link_libraries(tolvo_fakewindow PUBLIC tolvo_settings)
endif()
