# 32 MB answered by the simulated scanner: read through IoHub's Execute over IoNet, next to a plain
# recv loop on one socket in the same run.
if(TARGET IoHub AND TARGET IoNet)
  qvr_add_benchmark(twain_net_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/twain_net_bench.cpp LIBS IoHub devsim plat)
  if(TARGET twain_net_bench)
    add_dependencies(twain_net_bench IoNet)
  endif()
endif()
