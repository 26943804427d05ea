# Runs the main job on the bundled example; see demo.cmake.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${EXAMPLES}/WC40.DES ${EXAMPLES}/WCSEC.DES DESTINATION ${WORK})

# Runs one step; `ok` lists the exit statuses that let the demo go on.
function(run ok)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
  if(NOT status IN_LIST ok)
    message(FATAL_ERROR "demo step failed (${status}): ${ARGN}")
  endif()
endfunction()

message(STATUS "Making 40 example users in ${WORK}/USERS.DAT")
run(0 ${MAKE_USERS} WC40.DES USERS.DAT 40 1)
# The made-up users include an empty name and a profile that WCSEC.DES does
# not list, so the verdicts point at them (exit status 2) and the demo goes on.
message(STATUS "Proposing a description from USERS.DAT alone, into PROPOSED.DES")
execute_process(COMMAND ${DESCRIBE} USERS.DAT WORKING_DIRECTORY ${WORK}
                OUTPUT_FILE ${WORK}/PROPOSED.DES RESULT_VARIABLE status)
if(NOT status MATCHES "^[02]$")
  message(FATAL_ERROR "demo step failed (${status}): ${DESCRIBE} USERS.DAT")
endif()
message(STATUS "Checking WC40.DES against it")
run("0;2" ${CHECK_SOURCE} USERS.DAT)
message(STATUS "Converting them to ${WORK}/DROVANE.USR")
run(0 ${CMAKE_COMMAND} -E env TARNVALE_SYSOP_PASSWORD=demo-sysop ${TARNVALE} USERS.DAT DROVANE.USR)
message(STATUS "The converted users file")
run(0 ${LIST_USERS} DROVANE.USR)
