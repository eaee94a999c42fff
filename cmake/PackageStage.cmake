# SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by cpack on the staged tree, before it becomes the .deb: the Debian
# package's own files, and the binary stripped as dh_strip does it.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${root}/bin/tolvo)
    message(FATAL_ERROR "no staged program in ${root}")
endif()
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_TOLVO_DEBIAN_DIR}/copyright ${doc}/copyright)
# No time stamp or name inside, so the same tree gives the same package.
execute_process(COMMAND gzip -n -9 -c ${CPACK_TOLVO_DEBIAN_DIR}/changelog
                OUTPUT_FILE ${doc}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
# The compiler's version notes are of no use in the package.
execute_process(COMMAND ${CPACK_TOLVO_STRIP} --remove-section=.comment --remove-section=.note
                        ${root}/bin/tolvo COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${doc}/copyright ${doc}/changelog.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
