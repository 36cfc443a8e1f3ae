# Runs the replay driver on SCRIPT with ARGS and compares its standard output with EXPECTED, its
# standard error with the file EXPECTED_STDERR or the pattern EXPECTED_ERROR, and its exit status
# with STATUS.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(
    COMMAND "${REPLAY}" ${args} "${SCRIPT}"
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
if(NOT status STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${errors}")
endif()
if(DEFINED EXPECTED)
    file(READ "${EXPECTED}" expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "output differs from ${EXPECTED}:\n${actual}")
    endif()
endif()
if(DEFINED EXPECTED_ERROR AND NOT errors MATCHES "${EXPECTED_ERROR}")
    message(FATAL_ERROR "standard error does not match '${EXPECTED_ERROR}':\n${errors}")
endif()
if(DEFINED EXPECTED_STDERR)
    file(READ "${EXPECTED_STDERR}" expected_errors)
    if(NOT errors STREQUAL expected_errors)
        message(FATAL_ERROR "standard error differs from ${EXPECTED_STDERR}:\n${errors}")
    endif()
endif()
