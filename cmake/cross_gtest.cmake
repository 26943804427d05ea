# GoogleTest for a cross build: Debian's libgtest-dev serves the build machine
# only, so the sources of the `googletest` package are built for the target.
set(TARNVALE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${TARNVALE_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${TARNVALE_GTEST_SOURCE}"
                      " (Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Built with its own warning settings, not ours.
get_directory_property(tarnvale_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
# It defines GTest::gtest and GTest::gtest_main itself.
add_subdirectory(${TARNVALE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tarnvale_options}")

# Wine makes its prefix on first use; doing it here keeps the parallel tests
# from racing to make it.
if(CMAKE_CROSSCOMPILING_EMULATOR AND DEFINED ENV{WINEPREFIX}
   AND NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
  message(STATUS "Making the wine prefix $ENV{WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
                  OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
endif()
