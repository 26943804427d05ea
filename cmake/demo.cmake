# `demo` makes an example source users file with make-users, checks the
# example layout against it with check-source, converts it with tarnvale in a
# scratch directory under the build tree, and lists the result.
add_custom_target(demo
  COMMAND ${CMAKE_COMMAND}
          -DTARNVALE=$<TARGET_FILE:tarnvale>
          -DMAKE_USERS=$<TARGET_FILE:make-users>
          -DCHECK_SOURCE=$<TARGET_FILE:check-source>
          -DLIST_USERS=$<TARGET_FILE:list-users>
          -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
          -DWORK=${PROJECT_BINARY_DIR}/demo
          -P ${PROJECT_SOURCE_DIR}/cmake/run_demo.cmake
  DEPENDS tarnvale make-users check-source list-users
  USES_TERMINAL
  VERBATIM)
