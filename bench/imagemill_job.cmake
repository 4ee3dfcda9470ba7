# A 20-sheet scan, processing (auto-rotate, background removal) and single-page TIFF save job on
# SANE's test backend through the Kiln object, next to the same three templates filled alike and
# written straight to one Pictor.
if(TARGET ImageMill AND TARGET PictorBroker AND TARGET Pictor)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  qvr_add_benchmark(imagemill_job_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imagemill_job_bench.cpp
    LIBS imagemill_core plat Qt6::Core)
  if(TARGET imagemill_job_bench)
    target_include_directories(imagemill_job_bench PRIVATE ${PROJECT_SOURCE_DIR}/scan/helpers/frame/tests)
    add_dependencies(imagemill_job_bench ImageMill PictorBroker Pictor)
    target_compile_definitions(imagemill_job_bench PRIVATE QVR_IMAGEMILL="$<TARGET_FILE:ImageMill>"
      QVR_PICTORBROKER="$<TARGET_FILE:PictorBroker>")
  endif()
endif()
