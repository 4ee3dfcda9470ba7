# The main program's first picture of its window with 50 saved devices that take a connection and
# never answer, next to the same program with an empty saved list.
qvr_add_benchmark(main_window_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_bench.cpp LIBS qvr_testing)
if(TARGET main_window_bench)
  add_dependencies(main_window_bench Calder.Application)
  target_compile_definitions(main_window_bench PRIVATE CALDER_APPLICATION="$<TARGET_FILE:Calder.Application>")
endif()
