# The outside check of protected values opens them with libcrypto directly.
if(TARGET plat_tests)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(plat_tests PRIVATE OpenSSL::Crypto)
endif()
