# The localization server's cached lookups over a 5,000-string status-monitor store, next to a bare
# std::map of the same normalised keys, and its misses that take the store's "." and ":" fallbacks.
if(TARGET qvrlocalizationcore)
  qvr_add_benchmark(localization_server_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/localization_server_bench.cpp
    LIBS qvrlocalizationcore)
endif()
