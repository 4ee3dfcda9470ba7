# The supplies screen's "Empty toner" order over 16 saved network devices (4 of them silent) next to
# 16 snmpget processes asking the same devices' status side by side.
qvr_add_benchmark(ordersupplies_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ordersupplies_bench.cpp
  LIBS ordersupplies devsim plat qvr_testing)
if(TARGET ordersupplies_bench)
  target_include_directories(ordersupplies_bench PRIVATE ${PROJECT_SOURCE_DIR}/libs/core/Config/src)
  target_compile_definitions(ordersupplies_bench PRIVATE
    QVR_DEVSIM_FIXTURES="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures")
endif()
