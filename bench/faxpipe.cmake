# A progress request's round trip over the fax server pipe (the client's single exchange, the
# server's loop and its handler) next to a bare SOCK_SEQPACKET echo of the same bytes. Measured in a release build on a loaded machine (load 6-10, medians of five
# repetitions): 88 to 98 us beside the echo's 77 to 88 us, 1.01 to 1.23 times; each side's client now
# ends the connection after the answer (the same build before: 97 to 103 us against 73 to 81 us).
if(TARGET faxcommon)
  qvr_add_benchmark(faxpipe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxpipe_bench.cpp LIBS faxcommon plat)
endif()
