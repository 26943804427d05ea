# Installed like any program, and packaged: a .deb from a Linux build, a .zip
# from a Windows build. `cmake --workflow --preset package` makes both where
# the tools for them are present (see the `packages` target below).
include(GNUInstallDirs)

set(TARNVALE_MAINTAINER "Tarnvale maintainers <maintainers@tarnvale.invalid>"
    CACHE STRING "The maintainer named in the packages")

if(WIN32)
  # One folder for a board's directory: the programs, the README as a Windows
  # text file and the example description files.
  set(tarnvale_bin_dir .)
  set(tarnvale_doc_dir .)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\r\n" "\n" readme "${readme}")
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  set(tarnvale_readme ${PROJECT_BINARY_DIR}/README.txt)
else()
  set(tarnvale_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(tarnvale_doc_dir ${CMAKE_INSTALL_DOCDIR})
  set(tarnvale_readme ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${PROJECT_SOURCE_DIR}/man/tarnvale.1 ${PROJECT_SOURCE_DIR}/man/check-source.1
                ${PROJECT_SOURCE_DIR}/man/list-users.1 ${PROJECT_SOURCE_DIR}/man/make-users.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(TARGETS tarnvale check-source list-users make-users
        RUNTIME DESTINATION ${tarnvale_bin_dir})
install(FILES ${tarnvale_readme} ${PROJECT_SOURCE_DIR}/examples/WC40.DES
              ${PROJECT_SOURCE_DIR}/examples/WCSEC.DES
        DESTINATION ${tarnvale_doc_dir})

set(CPACK_PACKAGE_NAME tarnvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnvale")
set(CPACK_PACKAGE_CONTACT ${TARNVALE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Converts a Wildcat 4.x users file into a Drovane users file")
set(CPACK_PACKAGE_DESCRIPTION
    "tarnvale reads the users file of a Wildcat 4.x bulletin board, laid out by a\n"
    "description file the sysop writes, and writes a new Drovane users file. With it\n"
    "come check-source, which tells whether a layout fits a users file before\n"
    "converting, list-users, which shows a converted file in the board's own\n"
    "characters, and make-users, which makes made-up users for trying a layout.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNVALE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary comes first by itself.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
endif()
include(CPack)

# `packages`: the package of this build, and where this is a Linux build and
# the mingw-w64 cross compiler is present, the Windows .zip from a Windows
# build of its own under windows-package/. Both land in packages/.
find_program(TARNVALE_DPKG_DEB dpkg-deb)
find_program(TARNVALE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TARNVALE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
set(package_steps)
if(WIN32 OR (TARNVALE_DPKG_DEB AND TARNVALE_DPKG_SHLIBDEPS))
  list(APPEND package_steps COMMAND ${CMAKE_CPACK_COMMAND} --config
       ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
else()
  list(APPEND package_steps COMMAND ${CMAKE_COMMAND} -E echo
       "no .deb: dpkg-deb and dpkg-shlibdeps are missing")
endif()
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  if(TARNVALE_MINGW_CXX)
    set(windows_build ${PROJECT_BINARY_DIR}/windows-package)
    list(APPEND package_steps
         COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${windows_build}
                 --toolchain ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
                 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNVALE_TESTS=OFF
                 -DTARNVALE_MAINTAINER=${TARNVALE_MAINTAINER}
         COMMAND ${CMAKE_COMMAND} --build ${windows_build} --parallel
         COMMAND ${CMAKE_CPACK_COMMAND} --config ${windows_build}/CPackConfig.cmake
                 -B ${PROJECT_BINARY_DIR}/packages)
  else()
    list(APPEND package_steps COMMAND ${CMAKE_COMMAND} -E echo
         "no .zip: the mingw-w64 cross compiler is missing")
  endif()
endif()
add_custom_target(packages ${package_steps}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  VERBATIM)
add_dependencies(packages tarnvale check-source list-users make-users)
