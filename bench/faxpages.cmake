# An A4 fine fax page coded as T.6 by the page library beside libtiff's in-process G4 encoding of the
# same 1-bit page, with the scaling and halftoning of the grey page beside them.
pkg_check_modules(FAXPAGES_BENCH_TIFF QUIET IMPORTED_TARGET libtiff-4)
if(TARGET faxpages AND TARGET PkgConfig::FAXPAGES_BENCH_TIFF)
  qvr_add_benchmark(faxpages_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxpages_bench.cpp
    LIBS faxpages PkgConfig::FAXPAGES_BENCH_TIFF)
endif()
