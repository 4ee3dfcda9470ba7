# Fuzzer over the scan-status document reader (clang fuzz builds only); the seeds are the scan-status
# documents of the tests and of the simulated device, each after 8 scan-status bytes.
qvr_add_fuzzer(deviceio_scan_status_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/scan_status_fuzz.cpp
  LIBS deviceio CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/scan_status_corpus SECONDS 10)
