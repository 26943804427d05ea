# Release builds for Linux are hardened the way Debian builds its own
# programs: a stack protector, the checked forms of the C library's string
# and memory functions, control-flow protection where the compiler has it,
# relocations read-only after start-up, and a position-independent program.
# Sanitizer and fuzz builds have hardening of their own and are left alone,
# as are Debug builds, where _FORTIFY_SOURCE does nothing without optimising.
# The Windows build keeps what mingw-w64 gives every program (ASLR, DEP):
# its stack protector would need a library beside the .exe.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

option(TARNVALE_HARDEN "Harden release builds (stack protector, _FORTIFY_SOURCE, RELRO, PIE)" ON)

set(tarnvale_release_types Release RelWithDebInfo MinSizeRel)
if(TARNVALE_HARDEN AND NOT WIN32 AND NOT TARNVALE_SANITIZE AND NOT TARNVALE_FUZZ
   AND CMAKE_BUILD_TYPE IN_LIST tarnvale_release_types)
  check_cxx_compiler_flag(-fstack-protector-strong TARNVALE_HAS_STACK_PROTECTOR)
  if(TARNVALE_HAS_STACK_PROTECTOR)
    add_compile_options(-fstack-protector-strong)
  endif()
  # Some compilers define it themselves; the level here is the one in force.
  add_compile_options(-U_FORTIFY_SOURCE)
  # Level 3 needs the compiler's dynamic object sizes (GCC 12, Clang 10).
  if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
     OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 10))
    add_compile_options(-D_FORTIFY_SOURCE=3)
  else()
    add_compile_options(-D_FORTIFY_SOURCE=2)
  endif()
  check_cxx_compiler_flag(-fcf-protection TARNVALE_HAS_CF_PROTECTION)
  if(TARNVALE_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" TARNVALE_HAS_RELRO_NOW)
  if(TARNVALE_HAS_RELRO_NOW)
    add_link_options("LINKER:-z,relro,-z,now")
  endif()
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
