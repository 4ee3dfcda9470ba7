# A 4 MB font through the file-sending dialog to the simulated device's port 9100, next to a plain
# blocking send() loop of the same 1460-byte chunks.
qvr_add_benchmark(send_file_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/send_file_bench.cpp LIBS qvrsettings devsim
  qvr_testing)
