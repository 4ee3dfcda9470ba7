# The script scan session's engine work beside the same work done directly, in one run: a 300 dpi
# A4 colour page by the page-request script through the Zelo front end and Pictor next to
# `scanimage -d test --format=tiff`, and one 600 dpi A4 colour page through the
# page script (deskew, background removal, auto exposure, grey, TIFF) next to the same leptonica
# calls made here.
# The session's script texts are compiled in, so the benchmark needs no more of the session.
if(TARGET ZeloPicEngine AND TARGET Pictor)
  pkg_check_modules(LEPT_BENCH IMPORTED_TARGET lept)
  qvr_add_benchmark(pixop_scan_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pixop_scan_bench.cpp
    ${PROJECT_SOURCE_DIR}/scan/s2pc/sessions/src/PixopScripts.cpp LIBS zelopicengine_iface plat qvrimagecheck PkgConfig::LEPT_BENCH)
  if(TARGET pixop_scan_bench)
    target_include_directories(pixop_scan_bench PRIVATE ${PROJECT_SOURCE_DIR}/scan/s2pc/sessions/src)
    add_dependencies(pixop_scan_bench ZeloPicEngine Pictor)
    target_compile_definitions(pixop_scan_bench PRIVATE QVR_ZELOPICENGINE="$<TARGET_FILE:ZeloPicEngine>")
  endif()
endif()
