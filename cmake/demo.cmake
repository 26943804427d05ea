# `demo` makes an example source users file with tarnvale-make-users, proposes
# a description of it from its bytes alone with tarnvale-describe, checks the
# example layout against it with tarnvale-check, converts it with tarnvale in
# a scratch directory under the build tree, and lists the result with
# tarnvale-list.
add_custom_target(demo
  COMMAND ${CMAKE_COMMAND}
          -DTARNVALE=$<TARGET_FILE:tarnvale>
          -DMAKE_USERS=$<TARGET_FILE:tarnvale-make-users>
          -DDESCRIBE=$<TARGET_FILE:tarnvale-describe>
          -DCHECK_SOURCE=$<TARGET_FILE:tarnvale-check>
          -DLIST_USERS=$<TARGET_FILE:tarnvale-list>
          -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
          -DWORK=${PROJECT_BINARY_DIR}/demo
          -P ${PROJECT_SOURCE_DIR}/cmake/run_demo.cmake
  DEPENDS tarnvale tarnvale-make-users tarnvale-describe tarnvale-check tarnvale-list
  USES_TERMINAL
  VERBATIM)
