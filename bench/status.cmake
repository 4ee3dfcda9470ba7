# Status decoding against status-monitor documents of 20, 200 and 2000 entries (kept parse next to a
# parse per decode); the cache-index lookups are in cache_index_bench.
qvr_add_benchmark(status_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_bench.cpp LIBS deviceio)
