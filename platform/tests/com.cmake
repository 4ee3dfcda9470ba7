# A library of one in-process class that the component tests load by CLSID.
if(TARGET plat_tests)
  add_library(comtestlib MODULE ${CMAKE_CURRENT_LIST_DIR}/comtestlib/greeter.cpp)
  target_link_libraries(comtestlib PRIVATE plat)
  # gcc marks inline variables and the statics of inline functions as unique symbols, and glibc
  # never unloads a library that has one: the unload test needs a library that can go.
  target_compile_options(comtestlib PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_include_directories(plat_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/comtestlib)
  target_compile_definitions(plat_tests PRIVATE QVR_COMTESTLIB="$<TARGET_FILE:comtestlib>")
  add_dependencies(plat_tests comtestlib)
endif()
