# Runs pemblit-json on INPUT. With EXPECTED, stdout must equal that file and the exit status
# be 0; with ERROR, the exit status must be 1 and stderr must hold that text.
execute_process(COMMAND ${TOOL} INPUT_FILE ${INPUT}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} want)
  if(NOT status EQUAL 0 OR NOT out STREQUAL want)
    message(FATAL_ERROR "status ${status}\nstdout: ${out}\nwanted: ${want}\nstderr: ${err}")
  endif()
else()
  if(NOT status EQUAL 1 OR NOT err STREQUAL "${ERROR}\n" OR NOT out STREQUAL "")
    message(FATAL_ERROR "status ${status}\nstdout: ${out}\nstderr: ${err}\nwanted: ${ERROR}")
  endif()
endif()
