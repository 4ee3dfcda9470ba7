# Logger throughput with function tracing on through the logger server, 1 and 8 threads, next to
# log4cplus writing the same lines to its rolling file appender.
find_library(LOG4CPLUS_LIBRARY log4cplus)
if(LOG4CPLUS_LIBRARY AND TARGET qvrlogging)
  qvr_add_benchmark(logger_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/logger_bench.cpp
    LIBS qvrlogging qvrshell QVRConfig qvrcommon ${LOG4CPLUS_LIBRARY})
  if(TARGET logger_bench)
    add_dependencies(logger_bench QVR.Logger)
    target_compile_definitions(logger_bench PRIVATE QVR_LOGGER_LIBRARY="$<TARGET_FILE:QVR.Logger>")
  endif()
endif()
