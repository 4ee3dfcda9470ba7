# The saved device list with 1000 entries: building its text and reading it back, next to a plain
# libxml2 write and parse of the same document.
qvr_add_benchmark(devicelist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/devicelist_bench.cpp LIBS devicelist)
