# Runs tovelmark-backtest with ARGS (a list separated by "|") and checks that it exits with
# STATUS, prints nothing on standard output and names the problem on standard error (ERROR).
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status STREQUAL "${STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${errors}")
endif()
if(NOT out STREQUAL "")
    message(FATAL_ERROR "standard output is not empty:\n${out}")
endif()
if(NOT errors MATCHES "${ERROR}")
    message(FATAL_ERROR "standard error does not match '${ERROR}':\n${errors}")
endif()
