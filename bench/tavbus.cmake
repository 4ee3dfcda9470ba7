# A task's 1844-byte monitor record read through the device-task server's proxy and stub on a private
# system bus, next to a bare QtDBus call that returns the same bytes over the same bus.
if(TARGET qvr_testing_bus)
  qvr_add_benchmark(tavbus_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tavbus_bench.cpp LIBS qvrtavbus qvr_testing_bus)
endif()
