# The PJL tests talk to the simulated device over port 9100 and send files through the settings
# engine's dialog on the offscreen Qt platform.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim qvrsettings)
endif()
# The PJL answer readers under what a device may send, read in transfers of any size.
qvr_add_fuzzer(deviceio_pjl_answers_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/pjl_answers_fuzz.cpp
  LIBS deviceio CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/pjl_corpus SECONDS 10)
