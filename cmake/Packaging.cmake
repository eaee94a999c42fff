# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# `make package`: a Debian package of what `cmake --install` puts in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tolvo)
set(CPACK_PACKAGE_CONTACT "Tolvo Clock maintainers <maintainers@tolvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop clock that shows the time in large type")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvo Clock is a small desktop clock: one resizable window filled by a coloured\n\
panel showing the current time of day in large type, in the locale's time\n\
format, refreshed every second. Its colour, font and place are kept in a\n\
settings file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt libraries come from shlibdeps (the X11 platform plugin ships with Qt's
# GUI library); the Wayland plugin, which the binary does not link, from here,
# and the faces that stand in for the clock's and the dialogs' fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tolvo.github.io/clock/)
# The copyright file and the changelog belong to the package alone, not to a
# plain `cmake --install`.
set(CPACK_TOLVO_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CPACK_TOLVO_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStage.cmake)
include(CPack)
