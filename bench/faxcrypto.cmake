# The fax engine's crypto library next to libcrypto: AES-256-CBC both ways, SHA-1 and SHA-256 over
# 1 MiB with the processor's AES and SHA instructions and with them off on both sides (libcrypto's
# paths masked), and an ECDH key pair with its shared value on secp160r1; the session layer's
# encryption of a 1023-byte fax block through its four calls and its key exchange beside EVP per block
# and EVP key generation with derive.
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND AND TARGET faxcrypto)
  qvr_add_benchmark(faxcrypto_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faxcrypto_bench.cpp
    LIBS faxcrypto plat OpenSSL::Crypto)
endif()
