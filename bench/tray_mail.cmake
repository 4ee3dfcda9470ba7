# The alert mail's body for 50 devices of 500 recent rows each, next to the same history read
# through the library and parsed by libxml2.
if(TARGET qvrtray AND TARGET QVR.AlertConfig)
  find_package(SQLite3)
  qvr_add_benchmark(tray_mail_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_mail_bench.cpp
    LIBS qvrtray SQLite::SQLite3)
  if(TARGET tray_mail_bench)
    add_dependencies(tray_mail_bench QVR.AlertConfig)
    target_compile_definitions(tray_mail_bench PRIVATE ALERTCONFIG_LIBRARY="$<TARGET_FILE:QVR.AlertConfig>")
  endif()
endif()
