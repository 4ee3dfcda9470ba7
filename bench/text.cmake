# Text conversions of the platform layer next to plain iconv on the same text.
qvr_add_benchmark(text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp LIBS plat)
