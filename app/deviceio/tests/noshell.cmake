# A program of the device I/O library alone, without the shell: the job-accounting question is asked
# of a net-snmp agent, started as the SNMP library's tests do.
qvr_add_test(deviceio_noshell_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/noshell/noshell_test.cpp
  ${PROJECT_SOURCE_DIR}/libs/snmp/tests/snmpd_agent.cpp LIBS deviceio LABELS deviceio)
if(TARGET deviceio_noshell_tests)
  target_include_directories(deviceio_noshell_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/snmp/tests)
endif()
