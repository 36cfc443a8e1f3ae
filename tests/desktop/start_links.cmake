# The desktop program starts without the libraries its windows beside the table need: they come
# with the window module, loaded when such a window is first opened.
execute_process(COMMAND readelf --dynamic "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(dynamic MATCHES "(libQt6Charts|libQt6Svg|libQt6OpenGL)[^]]*")
    message(FATAL_ERROR "${PROGRAM} links ${CMAKE_MATCH_0} at start")
endif()
if(NOT dynamic MATCHES "libQt6Widgets")
    message(FATAL_ERROR "no libQt6Widgets among the libraries of ${PROGRAM}: the check reads the wrong file")
endif()
