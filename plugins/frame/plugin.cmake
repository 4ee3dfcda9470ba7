# qvr_add_plugin(<name> SOURCES <files...> [LIBS <targets...>])
# A plug-in library the main application loads by name: a module beside the programs that exports
# InitLib and UnInitLib alone and carries the plug-in frame.
function(qvr_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE qvrpluginframe ${P_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${QVR_PLUGIN_EXPORTS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${QVR_PLUGIN_EXPORTS})
  # A test's plug-in stays in the build.
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests$")
    install(TARGETS ${name} LIBRARY DESTINATION bin)
  endif()
endfunction()
set(QVR_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/plugin.map CACHE INTERNAL "")
