// The provider adapters: each drives one algorithm container through the steps the session layer
// runs, turns container codes into the layer's codes and prints the container's code on failure.
#pragma once

#include "cral/session.h"

#include <cstdint>

namespace cral {

enum class BlockFamily { Des, Tdes, Aes };

// Block ciphers: init creates and keys the container into the operation slot; update and final run
// the input (a decryption keeps its last block for final); final releases the container on success.
std::uint32_t zantor_block_init(BlockFamily f, const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* key,
                                int direction);
std::uint32_t zantor_block_update(BlockFamily f, const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                                  std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength, int direction);
std::uint32_t zantor_block_final(BlockFamily f, const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                                 std::uint32_t length, std::uint8_t* out, std::uint32_t* outPosition, int direction);

std::uint32_t zantor_rc4_init(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* key);
std::uint32_t zantor_rc4_update(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                                std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength);
std::uint32_t zantor_rc4_final(const CrALCipherParams* p, CrALOperation* op);

// Digests (MD5 when `md5`, else SHA-1).
std::uint32_t zantor_digest_init(bool md5, CrALOperation* op);
std::uint32_t zantor_digest_update(bool md5, CrALOperation* op, const std::uint8_t* data, std::uint32_t length);
std::uint32_t zantor_digest_final(bool md5, CrALOperation* op, std::uint8_t* out, std::uint32_t* outLength);

// RSA: the container of a key-size code (256: 512 bits, 272: 1024, 288: 2048).
std::uint32_t zantor_rsa_open(const CrALCipherParams* p, CrALOperation* op, std::uint32_t keySizeCode);
std::uint32_t zantor_rsa_verify(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* digest,
                                std::uint32_t length, const std::uint8_t* signature, std::uint32_t signatureLength,
                                const RsaKeyRecord* key);
std::uint32_t zantor_rsa_sign(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* digest,
                              std::uint32_t length, std::uint8_t* signature, std::uint32_t* signatureLength,
                              const RsaKeyRecord* key);
std::uint32_t zantor_rsa_crypt(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                               std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength, int direction,
                               const RsaKeyRecord* key, int keyPart);
std::uint32_t zantor_release(const CrALCipherParams* p, CrALOperation* op);

// ECDSA over the curve the key record names (only 709 gives working keys).
std::uint32_t zantor_ecdsa_open(const CrALCipherParams* p, CrALOperation* op);
std::uint32_t zantor_ecdsa_verify(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* digest,
                                  std::uint32_t length, const std::uint8_t* signature, std::uint32_t signatureLength,
                                  const EcKeyRecord* key);
std::uint32_t zantor_ecdsa_sign(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* digest,
                                std::uint32_t length, std::uint8_t* signature, std::uint32_t* signatureLength,
                                const EcKeyRecord* key);

// ARIA text (engine 3): round keys in the operation's auxiliary record.
std::uint32_t aria_text_init(const CrALCipherParams* p, CrALAux* aux, const std::uint8_t* key, int direction);
std::uint32_t aria_text_crypt(const CrALCipherParams* p, CrALAux* aux, const std::uint8_t* in, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t* outLength, int direction);
std::uint32_t aria_text_final(const CrALCipherParams* p, CrALAux* aux);

// Sets a container's curve from the table row of `curve` as the layer's users set it (size 160;
// 20-byte values and a 21-byte order); false for a curve other than 709 or a failed entry.
bool set_curve_160(zantor::ZantorContainer* c, std::uint32_t curve);

} // namespace cral
