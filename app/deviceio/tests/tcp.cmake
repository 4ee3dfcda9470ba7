# The TCP port, client and job-accounting tests talk to the simulated device; the client's and the
# USB device's power-save tests set the power-save library's answers.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim pwrnap_control)
endif()
# The job-accounting question is asked of a net-snmp agent, started as the SNMP library's tests do.
if(TARGET deviceio_tests)
  target_sources(deviceio_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/snmp/tests/snmpd_agent.cpp)
  target_include_directories(deviceio_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/snmp/tests)
endif()
