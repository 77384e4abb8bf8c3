# What `cmake --install` puts in place and what cpack makes of it: the
# commands, their manual pages and, as Debian lays them out, the copyright
# and changelog files.
include(GNUInstallDirs)
install(TARGETS d88pick d88info d88put d88diff RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The built page, when the package build is given one: d88put --patcher makes
# its patcher pages of it, and finds it at share/d88pick/ above its own
# folder. The commands carry no page of their own.
set(D88PICK_PAGE "" CACHE FILEPATH "the built page (build-web/d88pick.html) to install for d88put --patcher")
if(D88PICK_PAGE)
  install(FILES ${D88PICK_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/d88pick RENAME d88pick.html)
endif()

# Manual pages and the changelog are installed compressed, as Debian's
# packages have them: gzip -9n keeps neither name nor time stamp, so the
# package comes out the same from one build to the next.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_files "")
function(install_compressed source destination)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  install(FILES ${copy}.gz DESTINATION ${destination})
  set(compressed_files ${compressed_files} ${copy}.gz PARENT_SCOPE)
endfunction()
install_compressed(man/d88pick.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_compressed(man/d88info.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_compressed(man/d88put.1 ${CMAKE_INSTALL_MANDIR}/man1)
install_compressed(man/d88diff.1 ${CMAKE_INSTALL_MANDIR}/man1)
# A package whose version is the project's own has its changelog as
# changelog.gz.
install_compressed(cmake/changelog ${CMAKE_INSTALL_DOCDIR})
add_custom_target(compressed_files ALL DEPENDS ${compressed_files})
# The copyright file: the project's licence, then the library that d88info
# links statically for --hash on Linux, with its own.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
file(WRITE ${PROJECT_BINARY_DIR}/copyright "${license_text}
d88info and d88put link the SHA-256 code of Nettle statically (on Linux; the
Windows build uses the system's own). Nettle is Copyright (C) Niels Moller and others,
and is free software under the GNU Lesser General Public License version 3
or later, or the GNU General Public License version 2 or later; on Debian
their texts are /usr/share/common-licenses/LGPL-3 and
/usr/share/common-licenses/GPL-2. Its source is that of Debian's nettle
package. The source of d88info and d88put, from which
they can be built again against another Nettle, is this project's own.
")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME d88pick)
set(CPACK_PACKAGE_VENDOR "d88pick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut files out of D88 floppy-disk images and put them back")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "d88pick cuts the files DEMO, P1 and P2 out of each program disk of a D88\n"
  "image, and M1 to M9 out of its first user or scenario disk. d88info shows\n"
  "the disks of an image as d88pick reads them: headers, sector maps and the\n"
  "files d88pick would cut. d88put writes a copy of the image with edited\n"
  "files put back into the sectors d88pick cut them from. d88diff says what\n"
  "differs between two images, by d88pick's files and by sectors.")
set(CPACK_PACKAGE_CONTACT "d88pick developers <d88pick@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Checks that cpack makes before each package (see the file).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_checks.cmake)
set(CPACK_D88PICK_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/changelog)
include(CPack)
