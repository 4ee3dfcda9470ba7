# Broadcast discovery of 250 snmpd agents in network namespaces of their own: replies lost and the
# time to the last reply (needs root for the namespaces).
qvr_add_benchmark(snmp_broadcast_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snmp_broadcast_bench.cpp
          ${PROJECT_SOURCE_DIR}/testing/support/src/snmpdlab.cpp
          ${PROJECT_SOURCE_DIR}/testing/support/src/netlab.cpp
  LIBS qvrsnmp)
if(TARGET snmp_broadcast_bench)
  target_include_directories(snmp_broadcast_bench PRIVATE ${PROJECT_SOURCE_DIR}/testing/support/include)
endif()
