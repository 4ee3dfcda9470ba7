# The HTTP client's tests talk to the simulated device; the reply reader has a fuzzer.
if(TARGET deviceio_tests)
  target_link_libraries(deviceio_tests PRIVATE devsim)
endif()
qvr_add_fuzzer(deviceio_http_reply_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/http_reply_fuzz.cpp
  LIBS deviceio CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/http_corpus SECONDS 10)
qvr_add_fuzzer(deviceio_redirect_location_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/redirect_location_fuzz.cpp
  LIBS deviceio CURL::libcurl CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/location_corpus SECONDS 10)
