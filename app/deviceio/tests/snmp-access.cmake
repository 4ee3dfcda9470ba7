# The SNMP tests talk to simulated devices (snmpd, or devsim's responder).
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim)
endif()
