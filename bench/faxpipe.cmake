# A progress request's round trip over the fax server pipe (the client's single exchange, the
# server's loop and its handler) next to a bare SOCK_SEQPACKET echo of the same bytes (goal: within
# 1.5 times the echo's time). Measured in a release build on a loaded machine: 65 to 88 us beside the
# echo's 43 to 59 us, 1.43 to 1.51 times.
if(TARGET faxcommon)
  qvr_add_benchmark(faxpipe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxpipe_bench.cpp LIBS faxcommon plat)
endif()
