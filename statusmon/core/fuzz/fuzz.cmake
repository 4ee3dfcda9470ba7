# Device answers the ports read: the job table texts, the USB job, tray and document replies, the
# WS-Discovery answers and the location cut.
qvr_add_fuzzer(briselcore_replies_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/replies_fuzz.cpp LIBS briselcore
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus SECONDS 10)
# The files the engine reads: status-monitor documents with their help map, bracketed status codes
# and translation files.
qvr_add_fuzzer(briselcore_documents_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents_fuzz.cpp LIBS briselcore
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/documents SECONDS 10)
# The troubleshooting server's answers.
qvr_add_fuzzer(briselcore_webts_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/webts_fuzz.cpp LIBS briselcore
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/webts SECONDS 10)
