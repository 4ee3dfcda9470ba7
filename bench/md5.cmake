# MD5 throughput of the common library next to OpenSSL's.
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND)
  qvr_add_benchmark(md5_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/md5_bench.cpp LIBS qvrcommon OpenSSL::Crypto)
endif()
