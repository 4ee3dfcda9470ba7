# The USB tests talk to the simulated device through the loopback USB backend and load the
# device-manager library from the build's library folder.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim)
  add_dependencies(deviceio_tests orveldevm)
  target_compile_definitions(deviceio_tests PRIVATE USB_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures")
endif()
# The USB reply readers under device-announced lengths and replies.
qvr_add_fuzzer(deviceio_usb_frames_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/usb_frames_fuzz.cpp
  LIBS deviceio devsim CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/usb_corpus SECONDS 10)
if(TARGET deviceio_usb_frames_fuzz)
  add_dependencies(deviceio_usb_frames_fuzz orveldevm)
endif()
