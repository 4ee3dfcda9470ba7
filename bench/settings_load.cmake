# One visit of the settings screen (GET of a 300 KB configuration document from the simulated
# device, translation, rules and every page's PAGE_LOAD) next to one libcurl GET and one libxml2 parse.
qvr_add_benchmark(settings_load_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_load_bench.cpp
  LIBS qvrsettings devsim qvr_testing)
