# The A4 test page into a text document through wrapKeshenOCR (object made once, one job per
# iteration, polled as the scan program polls), next to a direct Tesseract call on the same page in
# the same run.
if(TARGET wrapKeshenOCR)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  qvr_add_benchmark(ocr_keshen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_keshen_bench.cpp
    ${PROJECT_SOURCE_DIR}/scan/helpers/wrapKeshenOCR/tests/OcrPage.cpp
    LIBS wrapkeshenocr_iface ocrcore plat Qt6::Gui)
  if(TARGET ocr_keshen_bench)
    add_dependencies(ocr_keshen_bench wrapKeshenOCR)
    target_include_directories(ocr_keshen_bench PRIVATE ${PROJECT_SOURCE_DIR}/scan/helpers/wrapKeshenOCR/tests)
    target_compile_definitions(ocr_keshen_bench PRIVATE QVR_WRAPKESHENOCR="$<TARGET_FILE:wrapKeshenOCR>")
  endif()
endif()
