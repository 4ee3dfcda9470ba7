# Fuzzer over the status-monitor document reader and the byte-list reader (clang fuzz builds only).
qvr_add_fuzzer(deviceio_status_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/status_fuzz.cpp LIBS deviceio
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/tests/fixtures/cache SECONDS 10)
