# A 4 MB reply through the scan-to-PC program's multipart client next to a bare Boost.Asio exchange
# of the same request, both against the simulated device.
qvr_add_benchmark(tavs2pc_http_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tavs2pc_http_bench.cpp
  LIBS tavs2pc_device devsim qvr_testing)
