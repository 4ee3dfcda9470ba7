# A library of one in-process class that the component tests load by CLSID.
if(TARGET plat_tests)
  add_library(comtestlib MODULE ${CMAKE_CURRENT_LIST_DIR}/comtestlib/greeter.cpp)
  target_link_libraries(comtestlib PRIVATE plat)
  target_include_directories(plat_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/comtestlib)
  target_compile_definitions(plat_tests PRIVATE QVR_COMTESTLIB="$<TARGET_FILE:comtestlib>")
  add_dependencies(plat_tests comtestlib)
endif()
