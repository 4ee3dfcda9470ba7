# The fax engine's crypto library next to libcrypto, both in software (libcrypto's hardware AES and
# SHA paths masked): AES-256-CBC and SHA-1 over 1 MiB (goal: within two times libcrypto's time), and
# an ECDH key pair with its shared value on secp160r1 (goal: within three times); the session layer's
# encryption of a 1023-byte fax block through its four calls and its key exchange beside EVP per block
# and EVP key generation with derive (goal: within three times).
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND AND TARGET faxcrypto)
  qvr_add_benchmark(faxcrypto_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxcrypto_bench.cpp
    LIBS faxcrypto OpenSSL::Crypto)
endif()
