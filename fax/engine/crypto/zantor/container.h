// The algorithm container: an object made for one algorithm identifier that owns the algorithm's
// working context and carries a fixed table of operation entries, of which creation fills only those
// of the algorithm's family (the others stay null). Entries return 0 or a negative code
// (zantor/codes.h); numbers cross them as unsigned big-endian byte strings. A container is used by
// one thread at a time.
#pragma once

#include <cstdint>

namespace zantor {

// Algorithm identifiers.
inline constexpr std::uint32_t ZT_ALG_RNG = 1011;
inline constexpr std::uint32_t ZT_ALG_MD5 = 1021;
inline constexpr std::uint32_t ZT_ALG_SHA1 = 1022;
inline constexpr std::uint32_t ZT_ALG_SHA256 = 1023;
inline constexpr std::uint32_t ZT_ALG_SHA384 = 1024;
inline constexpr std::uint32_t ZT_ALG_SHA512 = 1025;
inline constexpr std::uint32_t ZT_ALG_CMAC = 1031;
inline constexpr std::uint32_t ZT_ALG_HMAC_MD5 = 1032;
inline constexpr std::uint32_t ZT_ALG_HMAC_SHA1 = 1033;
inline constexpr std::uint32_t ZT_ALG_HMAC_SHA256 = 1034;
inline constexpr std::uint32_t ZT_ALG_HMAC_SHA384 = 1035;
inline constexpr std::uint32_t ZT_ALG_HMAC_SHA512 = 1036;
inline constexpr std::uint32_t ZT_ALG_AES128 = 1041;
inline constexpr std::uint32_t ZT_ALG_DES = 1042;
inline constexpr std::uint32_t ZT_ALG_TDES = 1043;
inline constexpr std::uint32_t ZT_ALG_RC4 = 1045;
inline constexpr std::uint32_t ZT_ALG_SNOW2 = 1046;
inline constexpr std::uint32_t ZT_ALG_AES192 = 1047;
inline constexpr std::uint32_t ZT_ALG_AES256 = 1048;
inline constexpr std::uint32_t ZT_ALG_RSA1024 = 1051;
inline constexpr std::uint32_t ZT_ALG_RSA1024_KEYGEN = 1054;
inline constexpr std::uint32_t ZT_ALG_RSA2048 = 1055;
inline constexpr std::uint32_t ZT_ALG_RSA3072 = 1056;
inline constexpr std::uint32_t ZT_ALG_RSA512 = 1057;
inline constexpr std::uint32_t ZT_ALG_DSA = 1061;
inline constexpr std::uint32_t ZT_ALG_ECDSA = 1062;
inline constexpr std::uint32_t ZT_ALG_ECDH = 1072;

// Cipher mode identifiers (encryption 1111-1115, decryption 1121-1125).
inline constexpr std::uint32_t ZT_MODE_ECB_ENC = 1111;
inline constexpr std::uint32_t ZT_MODE_CBC_ENC = 1112;
inline constexpr std::uint32_t ZT_MODE_CFB_ENC = 1113;
inline constexpr std::uint32_t ZT_MODE_OFB_ENC = 1114;
inline constexpr std::uint32_t ZT_MODE_CTR_ENC = 1115;
inline constexpr std::uint32_t ZT_MODE_ECB_DEC = 1121;
inline constexpr std::uint32_t ZT_MODE_CBC_DEC = 1122;
inline constexpr std::uint32_t ZT_MODE_CFB_DEC = 1123;
inline constexpr std::uint32_t ZT_MODE_OFB_DEC = 1124;
inline constexpr std::uint32_t ZT_MODE_CTR_DEC = 1125;

// Padding identifiers of the block ciphers (0 is taken as 1201) and of RSA.
inline constexpr std::uint32_t ZT_PAD_PKCS7 = 1201;
inline constexpr std::uint32_t ZT_PAD_MINUS_ONE = 1202;
inline constexpr std::uint32_t ZT_PAD_ZERO = 1203;
inline constexpr std::uint32_t ZT_PAD_NONE = 1204;
inline constexpr std::uint32_t ZT_PAD_RSA_V15 = 1131;
inline constexpr std::uint32_t ZT_PAD_RSA_OAEP = 1132;
inline constexpr std::uint32_t ZT_PAD_RSA_SIGN_V15 = 1133;
inline constexpr std::uint32_t ZT_PAD_RSA_PSS = 1138;

struct ZantorContainer {
    std::uint32_t algorithm;
    void** ctx; // cell holding the algorithm context (null when it could not be allocated)

    int (*rng_seed)(ZantorContainer* c, const std::uint8_t* seed);
    int (*rng_generate)(ZantorContainer* c, std::uint32_t bits, std::uint8_t* out);
    int (*hash_init)(ZantorContainer* c);
    int (*hash_update)(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length);
    int (*hash_final)(ZantorContainer* c, std::uint8_t* out);
    int (*hash_digest)(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out);
    int (*mac_init)(ZantorContainer* c, const std::uint8_t* key, std::uint32_t keyLength);
    int (*mac_update)(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length);
    int (*mac_final)(ZantorContainer* c, std::uint8_t* out, std::uint32_t* outLength);
    int (*mac_compute)(ZantorContainer* c, const std::uint8_t* key, std::uint32_t keyLength, const std::uint8_t* data,
                       std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength);
    int (*dh_generate_keypair)(ZantorContainer* c, std::uint8_t* privateKey, std::uint8_t* publicKey);
    int (*dh_compute_key)(ZantorContainer* c, const std::uint8_t* privateKey, const std::uint8_t* peerKey,
                          std::uint8_t* shared);
    int (*cipher_set_key)(ZantorContainer* c, std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key,
                          std::uint32_t keyLength, const std::uint8_t* iv);
    int (*cipher_update)(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                         std::uint32_t* outLength);
    int (*cipher_final)(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t* outLength);
    int (*block_encrypt)(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* key);
    int (*block_decrypt)(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* key);
    int (*pk_encrypt)(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                      std::uint32_t* outLength);
    int (*pk_decrypt)(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                      std::uint32_t* outLength);
    int (*sign)(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length, std::uint8_t* signature,
                std::uint32_t* signatureLength);
    int (*verify)(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length, const std::uint8_t* signature,
                  std::uint32_t signatureLength, int* result);
    int (*dsa_generate_params)(ZantorContainer* c, std::uint32_t sizeIndex, std::uint8_t* p, std::uint32_t* pLength,
                               std::uint8_t* q, std::uint32_t* qLength, std::uint8_t* g, std::uint32_t* gLength);
    int (*dsa_set_params)(ZantorContainer* c, const std::uint8_t* p, std::uint32_t pLength, const std::uint8_t* q,
                          std::uint32_t qLength, const std::uint8_t* g, std::uint32_t gLength);
    int (*dsa_generate_keypair)(ZantorContainer* c, std::uint8_t* publicKey, std::uint32_t* publicLength,
                                std::uint8_t* privateKey, std::uint32_t* privateLength);
    int (*dsa_set_key)(ZantorContainer* c, const std::uint8_t* publicKey, std::uint32_t publicLength,
                       const std::uint8_t* privateKey, std::uint32_t privateLength);
    int (*rsa_generate_keypair)(ZantorContainer* c, std::uint32_t padding, std::uint8_t* n, std::uint32_t* nLength,
                                std::uint8_t* e, std::uint32_t* eLength, std::uint8_t* d, std::uint32_t* dLength);
    int (*rsa_generate_keypair_with_e)(ZantorContainer* c, std::uint32_t padding, const std::uint8_t* e,
                                       std::uint32_t eLength, std::uint8_t* n, std::uint32_t* nLength,
                                       std::uint8_t* d, std::uint32_t* dLength);
    int (*rsa_set_key)(ZantorContainer* c, std::uint32_t padding, const std::uint8_t* n, std::uint32_t nLength,
                       const std::uint8_t* e, std::uint32_t eLength, const std::uint8_t* d, std::uint32_t dLength);
    int (*ec_set_curve)(ZantorContainer* c, std::uint16_t bits, const std::uint8_t* p, std::uint32_t pLength,
                        const std::uint8_t* a, std::uint32_t aLength, const std::uint8_t* b, std::uint32_t bLength,
                        const std::uint8_t* gx, std::uint32_t gxLength, const std::uint8_t* gy,
                        std::uint32_t gyLength, const std::uint8_t* n, std::uint32_t nLength);
    int (*ec_generate_keypair)(ZantorContainer* c, std::uint8_t* d, std::uint32_t* dLength, std::uint8_t* x,
                               std::uint32_t* xLength, std::uint8_t* y, std::uint32_t* yLength);
    int (*ec_set_key)(ZantorContainer* c, const std::uint8_t* d, std::uint32_t dLength, const std::uint8_t* x,
                      std::uint32_t xLength, const std::uint8_t* y, std::uint32_t yLength);
};

// A new container for the identifier, or null (unknown identifier, or no memory: then a message on
// standard output). A context that cannot be allocated leaves a container whose entries answer -3002.
ZantorContainer* create_ZantorContainer(std::uint32_t algorithm);

// Frees the container with its context; null is ignored.
void free_ZantorContainer(ZantorContainer* container);

} // namespace zantor
