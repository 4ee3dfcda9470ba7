# The cipher of plat/secret.h.
find_package(OpenSSL REQUIRED)
target_link_libraries(plat PRIVATE OpenSSL::Crypto)
