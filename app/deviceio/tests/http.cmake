# The HTTP client's tests talk to the simulated device.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim)
endif()
