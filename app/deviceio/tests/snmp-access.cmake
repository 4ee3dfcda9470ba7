# The SNMP tests talk to simulated devices (snmpd, or devsim's responder).
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim)
endif()
if(TARGET deviceio_tests)
  target_compile_definitions(deviceio_tests PRIVATE QVR_SNMP_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures/snmp")
endif()
