# HTTP GET of device documents through the device I/O client next to a plain libcurl loop, both
# against the simulated device.
qvr_add_benchmark(http_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_bench.cpp LIBS deviceio qvrdevio devsim
  qvr_testing)
