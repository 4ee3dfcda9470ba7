# The settings page's profile work for one device (the page forms of 31 profiles and the
# configuration document) next to plain libxml2 parsing and serialising the template 31 times.
qvr_add_benchmark(pcscan_profiles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcscan_profiles_bench.cpp
  LIBS pcscan_core)
if(TARGET pcscan_profiles_bench)
  target_compile_definitions(pcscan_profiles_bench PRIVATE
    QVR_SHELL_CONFIG_XML="${PROJECT_SOURCE_DIR}/app/shell/Config.xml")
endif()
