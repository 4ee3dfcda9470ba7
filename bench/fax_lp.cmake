# A 2-page fax printed with lp to a private cupsd's fax queue, through the filter, the backend,
# faxportd and the fax server to the simulated device's job end, next to the same stored pages sent
# straight by the engine library to the same device.
qvr_add_benchmark(fax_lp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fax_lp_bench.cpp
  LIBS faxrelay_core devsim qvr_testing_cups)
if(TARGET fax_lp_bench)
  add_dependencies(fax_lp_bench faxportd Portwarden rastertocdrfax cdrfax FaxCore)
  target_include_directories(fax_lp_bench PRIVATE ${PROJECT_SOURCE_DIR}/fax/engine/core/tests
    ${PROJECT_SOURCE_DIR}/fax/port/cups/tests)
  target_compile_definitions(fax_lp_bench PRIVATE QVR_FAXCORE="$<TARGET_FILE:FaxCore>"
    FAXPORTD_PROGRAM="$<TARGET_FILE:faxportd>" FAX_FILTER="$<TARGET_FILE:rastertocdrfax>"
    FAX_BACKEND="$<TARGET_FILE:cdrfax>" FAX_PPD="${PROJECT_SOURCE_DIR}/fax/port/cups/calder-pcfax.ppd")
endif()
