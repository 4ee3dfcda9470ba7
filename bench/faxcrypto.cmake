# The fax engine's crypto library next to libcrypto, both in software (libcrypto's hardware AES and
# SHA paths masked): AES-256-CBC and SHA-1 over 1 MiB (goal: within two times libcrypto's time), and
# an ECDH key pair with its shared value on secp160r1 (goal: within three times).
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND AND TARGET faxcrypto)
  qvr_add_benchmark(faxcrypto_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxcrypto_bench.cpp
    LIBS faxcrypto OpenSSL::Crypto)
endif()
