# Cache-index lookups with 10, 100 and 1000 devices (the parse kept while the file is unchanged)
# next to libxml2 parsing the same file and finding the entry by XPath.
qvr_add_benchmark(cache_index_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cache_index_bench.cpp LIBS deviceio)
