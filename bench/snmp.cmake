# SNMP version 1 encoding, decoding and get requests of the SNMP library next to net-snmp's own.
pkg_check_modules(NETSNMP QUIET IMPORTED_TARGET netsnmp)
if(NETSNMP_FOUND)
  qvr_add_benchmark(snmp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/snmp_bench.cpp LIBS qvrsnmp PkgConfig::NETSNMP
    qvr_testing_headers)
endif()
