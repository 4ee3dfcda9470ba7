# The SNMP and discovery areas sit on Net-SNMP's single-session interface.
pkg_check_modules(FAXFW_NETSNMP REQUIRED IMPORTED_TARGET netsnmp)
target_link_libraries(faxframework PRIVATE PkgConfig::FAXFW_NETSNMP)
