# The PJL tests talk to the simulated device over port 9100 and send files through the settings
# engine's dialog on the offscreen Qt platform.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim qvrsettings)
endif()
