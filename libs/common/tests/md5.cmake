# The MD5 tests compare with OpenSSL's digest.
if(TARGET qvrcommon_tests)
  find_package(OpenSSL REQUIRED)
  target_link_libraries(qvrcommon_tests PRIVATE OpenSSL::Crypto)
endif()
