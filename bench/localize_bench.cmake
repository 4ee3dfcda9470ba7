# Localizing the simulated device's configuration document with its cache file present, next to
# plain libxml2 doing the same two parses, the label copy and one save.
qvr_add_benchmark(localize_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/localize_bench.cpp LIBS qvrshell)
if(TARGET localize_bench)
  target_compile_definitions(localize_bench PRIVATE
    QVR_DEVSIM_QVR_XML="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures/QVR.XML")
endif()
