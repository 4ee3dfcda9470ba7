# Configuration-store get and set latency with 50 entries, next to a plain parse-edit-save of the same file.
qvr_add_benchmark(config_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_bench.cpp LIBS QVRConfig plat)
