# A light scan job's ten pages into one text document through the scan processor's DoOCR (the
# Keshen wrapper on its worker thread, polled as the program polls it), next to one Tesseract run
# over the same ten pages in the same run.
if(TARGET tavs2pc_processor AND TARGET wrapKeshenOCR)
  find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)
  qvr_add_benchmark(ocr_doocr_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_doocr_bench.cpp
    ${PROJECT_SOURCE_DIR}/scan/helpers/wrapKeshenOCR/tests/OcrPage.cpp
    LIBS tavs2pc_processor ocrcore plat Qt6::Gui Qt6::Widgets)
  if(TARGET ocr_doocr_bench)
    add_dependencies(ocr_doocr_bench wrapKeshenOCR)
    target_include_directories(ocr_doocr_bench PRIVATE ${PROJECT_SOURCE_DIR}/scan/helpers/wrapKeshenOCR/tests
      ${PROJECT_SOURCE_DIR}/scan/tavs2pc/processor/tests)
    target_compile_definitions(ocr_doocr_bench PRIVATE QVR_WRAPKESHENOCR="$<TARGET_FILE:wrapKeshenOCR>")
  endif()
endif()
