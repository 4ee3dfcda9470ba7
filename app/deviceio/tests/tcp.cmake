# The TCP port, client and job-accounting tests talk to the simulated device.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim)
endif()
# The job-accounting question is asked of a net-snmp agent, started as the SNMP library's tests do.
if(TARGET deviceio_tests)
  target_sources(deviceio_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/snmp/tests/snmpd_agent.cpp)
  target_include_directories(deviceio_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/snmp/tests)
endif()
