# The libusb backend of plat/usb.h.
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
target_link_libraries(plat PUBLIC PkgConfig::LIBUSB)
