# The reader of the network job-accounting login reply.
qvr_add_fuzzer(deviceio_jobacc_reply_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/jobacc_reply_fuzz.cpp
  LIBS deviceio CORPUS ${CMAKE_CURRENT_LIST_DIR}/../fuzz/jobacc_corpus SECONDS 10)
