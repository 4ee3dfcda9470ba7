// The crypto layer's calls: plain functions in the manner of PKCS #11 over the library's own
// algorithms. The layer is initialised once per process; numbered sessions each hold a crypto
// mapping (one mechanism word per use and an encrypt type) and run one operation at a time; keys
// live in one process-wide key store and are named by 32-bit identifiers valid in every session.
// Every call returns one of the codes below (0 success). Numbers and keys cross as unsigned
// big-endian byte strings; the buffers are the caller's. Where a call writes into a caller's buffer,
// its length argument is in-out: in, the buffer's size; out, the bytes written; what does not fit is
// refused with CRAL_INVALID_PARAMETER.
#pragma once

#include <cstdint>

// Result codes.
inline constexpr std::uint32_t CRAL_OK = 0;
inline constexpr std::uint32_t CRAL_FUNCTION_FAILED = 5;
inline constexpr std::uint32_t CRAL_FUNCTION_NOT_SUPPORTED = 6;
inline constexpr std::uint32_t CRAL_PADDING_INVALID = 7;
inline constexpr std::uint32_t CRAL_ALGORITHM_INVALID = 8;
inline constexpr std::uint32_t CRAL_ENGINE_INVALID = 9;
inline constexpr std::uint32_t CRAL_MODE_INVALID = 10;
inline constexpr std::uint32_t CRAL_KEY_SIZE_INVALID = 11;
inline constexpr std::uint32_t CRAL_MAPPING_INVALID = 12;
inline constexpr std::uint32_t CRAL_KMM_INVALID = 13; // the key store does not hold the key asked for
inline constexpr std::uint32_t CRAL_KEY_INVALID = 14;
inline constexpr std::uint32_t CRAL_OPERATION_ACTIVE = 144;
inline constexpr std::uint32_t CRAL_OPERATION_NOT_INITIALIZED = 145;
inline constexpr std::uint32_t CRAL_TOO_MANY_SESSIONS = 177;
inline constexpr std::uint32_t CRAL_SESSION_HANDLE_INVALID = 179;
inline constexpr std::uint32_t CRAL_NOT_INITIALIZED = 400;
inline constexpr std::uint32_t CRAL_ALREADY_INITIALIZED = 401;
inline constexpr std::uint32_t CRAL_INVALID_PARAMETER = 416;

// Uses of C_ChangeCryptoMapping.
inline constexpr std::uint32_t CRAL_USE_ASYMMETRIC = 0; // asymmetric encryption, key wrap, key pairs
inline constexpr std::uint32_t CRAL_USE_SYMMETRIC = 1;
inline constexpr std::uint32_t CRAL_USE_DIGEST = 2;
inline constexpr std::uint32_t CRAL_USE_SIGN = 3;
inline constexpr std::uint32_t CRAL_USE_VERIFY = 4;

// The fields of a mechanism word, each in its bit position.
inline constexpr std::uint32_t CRAL_ENGINE_ZANTOR = 2; // every algorithm but ARIA
inline constexpr std::uint32_t CRAL_ENGINE_ARIA = 3;

inline constexpr std::uint32_t CRAL_MODE_ECB = 0x1000;
inline constexpr std::uint32_t CRAL_MODE_CBC = 0x2000;
inline constexpr std::uint32_t CRAL_MODE_CFB = 0x3000;
inline constexpr std::uint32_t CRAL_MODE_OFB = 0x4000;
inline constexpr std::uint32_t CRAL_MODE_CTR = 0x5000;

inline constexpr std::uint32_t CRAL_ALG_AES = 0x10000;
inline constexpr std::uint32_t CRAL_ALG_ARIA = 0x20000;
inline constexpr std::uint32_t CRAL_ALG_DES = 0x30000;
inline constexpr std::uint32_t CRAL_ALG_TDES = 0x40000;
inline constexpr std::uint32_t CRAL_ALG_RC4 = 0x50000;
inline constexpr std::uint32_t CRAL_ALG_RSA = 0x60000;
inline constexpr std::uint32_t CRAL_ALG_ECDSA = 0x80000;
inline constexpr std::uint32_t CRAL_ALG_EC = 0x90000; // key pairs and ECDH
inline constexpr std::uint32_t CRAL_ALG_MD5 = 0xa0000;
inline constexpr std::uint32_t CRAL_ALG_SHA1 = 0xb0000;

inline constexpr std::uint32_t CRAL_PAD_NONE = 0x1000000;  // symmetric words
inline constexpr std::uint32_t CRAL_PAD_PKCS7 = 0x2000000; // symmetric words
inline constexpr std::uint32_t CRAL_PAD_RSA_RAW = 0x1000000;
inline constexpr std::uint32_t CRAL_PAD_RSA_OAEP = 0x3000000;

// Key-size codes (bits 4-11 of a word) and the sizes they stand for.
inline constexpr std::uint32_t CRAL_KEY_40 = 16;
inline constexpr std::uint32_t CRAL_KEY_64 = 64;
inline constexpr std::uint32_t CRAL_KEY_128 = 192;
inline constexpr std::uint32_t CRAL_KEY_160 = 208; // the curve secp160r1
inline constexpr std::uint32_t CRAL_KEY_192 = 224;
inline constexpr std::uint32_t CRAL_KEY_256 = 240;
inline constexpr std::uint32_t CRAL_KEY_512 = 256;
inline constexpr std::uint32_t CRAL_KEY_1024 = 272;
inline constexpr std::uint32_t CRAL_KEY_2048 = 288;

// Encrypt types.
inline constexpr std::uint32_t CRAL_ENCRYPT_SYMMETRIC = 0;
inline constexpr std::uint32_t CRAL_ENCRYPT_ASYMMETRIC = 1; // 2 is taken alike

// Sizes of the key blobs of C_WrapKey and C_UnwrapKey (wrapping key 0).
inline constexpr std::uint32_t CRAL_EC_BLOB_SIZE = 240;
inline constexpr std::uint32_t CRAL_RSA_BLOB_SIZE = 4136;

// The library's fixed initialisation value: every symmetric operation starts from its first 16 bytes,
// and derived keys longer than the shared value are lengthened with its first bytes. The device uses
// the same bytes.
extern const std::uint8_t CRAL_FIXED_IV[32];

// Library and sessions.
std::uint32_t C_Initialize();
std::uint32_t C_Finalize();
std::uint32_t C_OpenSession(std::uint32_t* session);
std::uint32_t C_CloseSession(std::uint32_t session);
std::uint32_t C_CloseAllSessions();

// Mapping: the fields in their positions (EC as 0x90000, padding 2 as 0x2000000, code 208 as 208).
std::uint32_t C_ChangeCryptoMapping(std::uint32_t session, std::uint32_t use, std::uint32_t algorithm,
                                    std::uint32_t mode, std::uint32_t padding, std::uint32_t keySize,
                                    std::uint32_t engine);
std::uint32_t C_ChangeEncryptType(std::uint32_t session, std::uint32_t type);

// Operations.
std::uint32_t C_EncryptInit(std::uint32_t session, std::uint32_t key);
std::uint32_t C_Encrypt(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t* outLength);
std::uint32_t C_EncryptUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t* outLength);
std::uint32_t C_EncryptFinal(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t* out, std::uint32_t* outLength);
std::uint32_t C_DecryptInit(std::uint32_t session, std::uint32_t key);
std::uint32_t C_Decrypt(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t* outLength);
std::uint32_t C_DecryptUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t* outLength);
std::uint32_t C_DecryptFinal(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t* out, std::uint32_t* outLength);
std::uint32_t C_DigestInit(std::uint32_t session);
std::uint32_t C_Digest(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                       std::uint32_t* outLength);
std::uint32_t C_DigestUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length);
std::uint32_t C_DigestFinal(std::uint32_t session, std::uint8_t* out, std::uint32_t* outLength);
std::uint32_t C_SignInit(std::uint32_t session, std::uint32_t key);
std::uint32_t C_Sign(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* signature,
                     std::uint32_t* signatureLength);
std::uint32_t C_SignUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length);
std::uint32_t C_SignFinal(std::uint32_t session, std::uint8_t* signature, std::uint32_t* signatureLength);
std::uint32_t C_VerifyInit(std::uint32_t session, std::uint32_t key);
std::uint32_t C_Verify(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                       const std::uint8_t* signature, std::uint32_t signatureLength);
std::uint32_t C_VerifyUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length);
std::uint32_t C_VerifyFinal(std::uint32_t session, const std::uint8_t* signature, std::uint32_t signatureLength);

// Random generator (the layer's shared state).
std::uint32_t C_SeedRandom(const std::uint8_t* seed, std::uint32_t length);
std::uint32_t C_GenerateRandom(std::uint8_t* out, std::uint32_t count);

// Keys.
std::uint32_t C_GenerateKey(std::uint32_t session, std::uint32_t* key);
std::uint32_t C_GenerateKeyPair(std::uint32_t session, std::uint32_t* key);
std::uint32_t C_WrapKey(std::uint32_t session, std::uint32_t wrappingKey, std::uint32_t key, std::uint8_t* blob,
                        std::uint32_t* blobLength);
std::uint32_t C_UnwrapKey(std::uint32_t session, std::uint32_t unwrappingKey, const std::uint8_t* blob,
                          std::uint32_t blobLength, std::uint32_t* key);
std::uint32_t C_DeriveKeyEx(std::uint32_t session, std::uint32_t ownKey, std::uint32_t peerKey,
                            std::uint32_t keySizeCode, std::uint32_t* key);
std::uint32_t C_DeriveKey(std::uint32_t session, std::uint32_t ownKey, std::uint32_t peerKey, std::uint32_t* key);
std::uint32_t C_DeleteKey(std::uint32_t session, std::uint32_t key);

// The key file: every key of the store, each record wrapped under the key-file key.
std::uint32_t C_SaveKeys(std::uint32_t session, const char* path);
std::uint32_t C_LoadKeys(std::uint32_t session, const char* path);
