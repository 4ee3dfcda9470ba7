# The status monitor's cycle over 100 simulated devices next to 100 bare status gets through the SNMP
# library, one after the other and side by side, all as process CPU time per read.
qvr_add_benchmark(status_monitor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_monitor_bench.cpp
  LIBS deviceio devsim qvr_testing)
if(TARGET status_monitor_bench)
  target_include_directories(status_monitor_bench PRIVATE ${PROJECT_SOURCE_DIR}/app/deviceio/status/tests)
endif()
