# 100 A4 pages of a fax job's stream written to the port's page writer in 4 KiB writes, as the
# spooler writes them, next to tiffcp writing the same pages as an LZW multi-page TIFF. Measured in a release build on a machine loaded about 20: 2.2 to 2.4 s beside
# tiffcp's 2.3 to 3.1 s.
pkg_check_modules(PORTWARDEN_BENCH_TIFF QUIET IMPORTED_TARGET libtiff-4)
if(TARGET portwarden_core AND TARGET PkgConfig::PORTWARDEN_BENCH_TIFF)
  qvr_add_benchmark(portwarden_pages_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/portwarden_pages_bench.cpp
    LIBS portwarden_core PkgConfig::PORTWARDEN_BENCH_TIFF)
endif()
