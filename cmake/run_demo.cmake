# Runs the main job on the bundled example; see demo.cmake.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXAMPLES}/WC40.DES ${EXAMPLES}/WCSEC.DES DESTINATION ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "demo step failed (${status}): ${ARGN}")
  endif()
endfunction()

message(STATUS "Making 40 example users in ${WORK}/USERS.DAT")
run(${MAKE_USERS} WC40.DES USERS.DAT 40 1)
message(STATUS "Converting them to ${WORK}/DROVANE.USR")
run(${CMAKE_COMMAND} -E env TARNVALE_SYSOP_PASSWORD=demo-sysop ${TARNVALE} USERS.DAT DROVANE.USR)
message(STATUS "The converted users file")
run(${LIST_USERS} DROVANE.USR)
