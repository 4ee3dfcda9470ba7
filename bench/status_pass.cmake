# The device list's status pass over 250 simulated devices, side by side next to one by one.
qvr_add_benchmark(status_pass_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_pass_bench.cpp LIBS devicelist devsim
  qvr_testing)
