# The access lists of plat/fileaccess.h.
pkg_check_modules(PLAT_LIBACL REQUIRED IMPORTED_TARGET libacl)
target_link_libraries(plat PRIVATE PkgConfig::PLAT_LIBACL)
