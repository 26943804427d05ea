# Compresses IN into OUT the way Debian compresses manual pages and documents:
# the highest level, no name and no time stamp inside, so the same input
# always gives the same bytes.
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip failed (${status}) on ${IN}")
endif()
