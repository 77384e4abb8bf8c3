# Read by cpack before it makes each package.
if(CPACK_GENERATOR STREQUAL "DEB")
  # Without dpkg-shlibdeps cpack writes a .deb that depends on nothing, and
  # dpkg-shlibdeps needs file to tell the programs.
  find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
  find_program(FILE_PROGRAM file)
  if(NOT DPKG_SHLIBDEPS_PROGRAM OR NOT FILE_PROGRAM)
    message(FATAL_ERROR
      "the .deb takes its dependencies from dpkg-shlibdeps, which needs the "
      "Debian packages dpkg-dev and file: scripts/packages.sh package installs them")
  endif()
  # The package's changelog must begin with the version it is made for.
  file(READ ${CPACK_D88PICK_CHANGELOG} changelog LIMIT 200)
  string(REPLACE "." "\\." version_pattern "${CPACK_PACKAGE_VERSION}")
  if(NOT changelog MATCHES "^d88pick \\(${version_pattern}\\) ")
    message(FATAL_ERROR
      "cmake/changelog does not begin with an entry for version "
      "${CPACK_PACKAGE_VERSION}: add one at its top")
  endif()
endif()
