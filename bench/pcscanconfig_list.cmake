# The configuration server's scan profile list of a device with 30 profiles and a 40-item capability
# document, next to plain libxml2 parsing and serialising the profile template 31 times.
qvr_add_benchmark(pcscanconfig_list_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcscanconfig_list_bench.cpp
  LIBS qvrpcscanconfig_server)
if(TARGET pcscanconfig_list_bench)
  target_include_directories(pcscanconfig_list_bench PRIVATE ${PROJECT_SOURCE_DIR}/libs/core/Config/src)
  target_compile_definitions(pcscanconfig_list_bench PRIVATE
    QVR_DEVSIM_FIXTURES="${PROJECT_SOURCE_DIR}/testing/devsim/fixtures"
    QVR_SHELL_CONFIG_XML="${PROJECT_SOURCE_DIR}/app/shell/Config.xml")
endif()
