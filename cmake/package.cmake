# Installed like any program, and packaged: a .deb from a Linux build, a .zip
# from a Windows build. `cmake --workflow --preset package` makes both where
# the tools for them are present (see the `packages` target below).
include(GNUInstallDirs)

set(TARNVALE_MAINTAINER "Tarnvale maintainers <maintainers@tarnvale.invalid>"
    CACHE STRING "The maintainer named in the .deb and its changelog: \"Name <address>\"")
set(TARNVALE_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the .deb (1.0.1-REVISION)")
set(TARNVALE_DEBIAN_VERSION "${PROJECT_VERSION}-${TARNVALE_DEBIAN_REVISION}")

set(tarnvale_programs tarnvale tarnvale-describe tarnvale-check tarnvale-list tarnvale-make-users)
set(tarnvale_examples ${PROJECT_SOURCE_DIR}/examples/WC40.DES ${PROJECT_SOURCE_DIR}/examples/WCSEC.DES)
set(tarnvale_docs ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/performance.md
                  ${PROJECT_SOURCE_DIR}/docs/testing.md ${PROJECT_SOURCE_DIR}/docs/walk-through.md)
set(tarnvale_pages_1 tarnvale.1 tarnvale-describe.1 tarnvale-check.1 tarnvale-list.1
                     tarnvale-make-users.1)
set(tarnvale_pages_5 wc40.des.5 wcsec.des.5)

# A text file with CR LF line ends, as Windows programs write them.
function(tarnvale_windows_text source target)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${target} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

if(WIN32)
  # One folder for a board's directory: the programs, a README and the licence
  # as Windows text files, and the example description files.
  tarnvale_windows_text(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt)
  tarnvale_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
  install(TARGETS ${tarnvale_programs} RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  install(FILES ${tarnvale_examples} DESTINATION examples)
else()
  # Manual pages compressed, and documents over 4 KB, as Debian ships them.
  find_program(GZIP gzip REQUIRED)
  set(compressed_dir ${PROJECT_BINARY_DIR}/compressed)
  set(compressed)
  function(tarnvale_compressed source out_var)
    get_filename_component(name ${source} NAME)
    set(target ${compressed_dir}/${name}.gz)
    add_custom_command(OUTPUT ${target}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP} -DIN=${source} -DOUT=${target}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
      VERBATIM)
    set(${out_var} ${target} PARENT_SCOPE)
  endfunction()

  foreach(section 1 5)
    foreach(page IN LISTS tarnvale_pages_${section})
      tarnvale_compressed(${PROJECT_SOURCE_DIR}/man/${page} gz)
      list(APPEND compressed ${gz})
      install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
  endforeach()
  foreach(doc IN LISTS tarnvale_docs)
    file(SIZE ${doc} doc_size)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc})
    if(doc_size GREATER 4096)
      tarnvale_compressed(${doc} gz)
      list(APPEND compressed ${gz})
      install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    else()
      install(FILES ${doc} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.Debian.in
                 ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
  tarnvale_compressed(${PROJECT_BINARY_DIR}/debian/changelog.Debian gz)
  list(APPEND compressed ${gz})
  install(FILES ${gz} ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${tarnvale_examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(TARGETS ${tarnvale_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
endif()

set(CPACK_PACKAGE_NAME tarnvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarnvale")
set(CPACK_PACKAGE_CONTACT ${TARNVALE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Converts a Wildcat 4.x users file into a Drovane users file")
set(CPACK_PACKAGE_DESCRIPTION
    "tarnvale reads the users file of a Wildcat 4.x bulletin board, laid out by a\n"
    "description file the sysop writes, and writes a new Drovane users file. With it\n"
    "come tarnvale-describe, which proposes that description from the users file\n"
    "alone, tarnvale-check, which tells whether a layout fits a users file before\n"
    "converting, tarnvale-list, which shows a converted file in the board's own\n"
    "characters, and tarnvale-make-users, which makes made-up users for trying a\n"
    "layout.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARNVALE_DEBIAN_REVISION})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNVALE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
add_dependencies(packages ${tarnvale_programs})
if(TARGET compressed_docs)
  add_dependencies(packages compressed_docs)
endif()
