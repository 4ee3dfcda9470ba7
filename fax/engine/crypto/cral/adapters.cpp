// The provider adapters over the algorithm containers.
#include "cral/adapters.h"

#include "zantor/aria.h"
#include "zantor/codes.h"
#include "zantor/ec_curves.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace cral {

namespace {

struct FamilyText {
    const char* encryptInit;
    const char* decryptInit;
    const char* update;
    const char* encryptFinal;
    const char* decryptFinal;
    const char* badLength;
    std::uint32_t block;
    bool movesFirst; // the position moves before the final's result is checked
};

const FamilyText kDes = {"ZANTOR DES Encrypt Init fail!! check error code[%x]\n",
                         "ZANTOR DES Decrypt Init fail!! check error code[%d]\n",
                         "ZANTOR DES Update fail!! check error code[%x]\n",
                         "ZANTOR DES Encrypt Final fail!! check error code[%x]\n",
                         "ZANTOR DES Decrypt Final fail!! check error code[%x]\n",
                         "Invalid input length. Check Padding. \n",
                         8,
                         true};
const FamilyText kTdes = {"ZANTOR TDES Encrypt Init fail!! check error code[%d]\n",
                          "ZANTOR TDES Decrypt Init fail!! check error code[%d]\n",
                          "ZANTOR TDES Update fail!! check error code[%d]\n",
                          "ZANTOR TDES Encrypt Final fail!! check error code[%d]\n",
                          "ZANTOR TDES Decrypt Final fail!! check error code[%d]\n",
                          "Invalid input length. Check Padding.\n ",
                          8,
                          true};
const FamilyText kAes = {"ZANTOR AES Encrypt Init fail!! check error code[%d]\n",
                         "ZANTOR AES Decrypt Init fail!! check error code[%d]\n",
                         "ZANTOR AES Update fail!! check error code[%d]\n",
                         "ZANTOR AES Encrypt Final fail!! check error code[%d]\n",
                         "ZANTOR AES Decrypt Final fail!! check error code[%d]\n",
                         "Invalid input length. Check Padding. \n ",
                         16,
                         false};

const FamilyText& text(BlockFamily f)
{
    return f == BlockFamily::Des ? kDes : f == BlockFamily::Tdes ? kTdes : kAes;
}

std::uint32_t keyBytes(const CrALCipherParams* p)
{
    return key_size_bits(p->keySizeCode) / 8;
}

std::uint32_t paddingId(const CrALCipherParams* p)
{
    return p->padding == CRAL_PAD_NONE ? zantor::ZT_PAD_NONE : p->padding == CRAL_PAD_PKCS7 ? zantor::ZT_PAD_PKCS7 : 0;
}

void release(CrALOperation* op)
{
    zantor::free_ZantorContainer(op->container);
    op->container = nullptr;
}

} // namespace

std::uint32_t zantor_block_init(BlockFamily f, const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* key,
                                int direction)
{
    const std::uint32_t length = keyBytes(p);
    std::uint32_t id = zantor::ZT_ALG_DES;
    if (f == BlockFamily::Tdes)
        id = zantor::ZT_ALG_TDES;
    else if (f == BlockFamily::Aes)
        id = length == 16 ? zantor::ZT_ALG_AES128 : length == 24 ? zantor::ZT_ALG_AES192 : length == 32 ? zantor::ZT_ALG_AES256 : 0;
    release(op);
    op->container = id ? zantor::create_ZantorContainer(id) : nullptr;
    if (!op->container)
        return CRAL_FUNCTION_FAILED;
    if (direction != 1 && direction != 2)
        return CRAL_OK;
    const std::uint32_t mode = p->mode >> 12;
    if (mode < 1 || mode > 5)
        return CRAL_MODE_INVALID;
    const std::uint32_t modeId = (direction == 1 ? 1110 : 1120) + mode;
    const int rc = op->container->cipher_set_key(op->container, modeId, paddingId(p), key, length, p->iv);
    if (rc != 0) {
        std::printf(direction == 1 ? text(f).encryptInit : text(f).decryptInit, rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_block_update(BlockFamily f, const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                                  std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength, int direction)
{
    const FamilyText& t = text(f);
    if (p->padding == CRAL_PAD_NONE && length % t.block) {
        std::printf("%s", t.badLength);
        return CRAL_PADDING_INVALID;
    }
    if (!op->container)
        return CRAL_FUNCTION_FAILED;
    std::uint32_t take = length;
    if (direction == 2) {
        if (length < t.block)
            return CRAL_FUNCTION_FAILED;
        take = length - t.block;
    }
    const int rc = op->container->cipher_update(op->container, in, take, out, outLength);
    if (rc != 0) {
        std::printf(t.update, rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_block_final(BlockFamily f, const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                                 std::uint32_t length, std::uint8_t* out, std::uint32_t* outPosition, int direction)
{
    const FamilyText& t = text(f);
    if (!op->container)
        return CRAL_FUNCTION_FAILED;
    std::uint32_t written = 0;
    int rc;
    if (direction == 1) {
        rc = op->container->cipher_final(op->container, nullptr, 0, out + *outPosition, &written);
    } else {
        if (length < t.block)
            return CRAL_FUNCTION_FAILED;
        rc = op->container->cipher_final(op->container, in + length - t.block, t.block, out + *outPosition, &written);
        if (p->padding == CRAL_PAD_NONE)
            written += t.block; // an unpadded last block is reported as 0
    }
    if (t.movesFirst || rc == 0)
        *outPosition += written;
    if (rc != 0) {
        std::printf(direction == 1 ? t.encryptFinal : t.decryptFinal, rc);
        return CRAL_FUNCTION_FAILED;
    }
    release(op);
    return CRAL_OK;
}

std::uint32_t zantor_rc4_init(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* key)
{
    release(op);
    op->container = zantor::create_ZantorContainer(zantor::ZT_ALG_RC4);
    if (!op->container)
        return CRAL_FUNCTION_FAILED;
    const int rc = op->container->cipher_set_key(op->container, 0, 0, key, keyBytes(p), nullptr);
    if (rc != 0) {
        std::printf("ZANTOR RC4 Init fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_rc4_update(const CrALCipherParams*, CrALOperation* op, const std::uint8_t* in,
                                std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength)
{
    if (!op->container)
        return CRAL_FUNCTION_FAILED;
    const int rc = op->container->cipher_update(op->container, in, length, out, outLength);
    if (rc != 0) {
        std::printf("ZANTOR RC4 Update fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_rc4_final(const CrALCipherParams*, CrALOperation* op)
{
    release(op);
    return CRAL_OK;
}

std::uint32_t zantor_digest_init(bool md5, CrALOperation* op)
{
    release(op);
    op->container = zantor::create_ZantorContainer(md5 ? zantor::ZT_ALG_MD5 : zantor::ZT_ALG_SHA1);
    if (!op->container)
        return CRAL_FUNCTION_FAILED;
    const int rc = op->container->hash_init(op->container);
    if (rc != 0) {
        std::printf(md5 ? "ZANTOR MD5 Init fail!! check error code[%d]\n" : "ZANTOR SHA1 Init fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_digest_update(bool md5, CrALOperation* op, const std::uint8_t* data, std::uint32_t length)
{
    const int rc = op->container ? op->container->hash_update(op->container, data, length) : zantor::ZT_ERR_NULL;
    if (rc != 0) {
        std::printf(md5 ? "ZANTOR MD5 Update fail!! check error code[%d]\n" : "ZANTOR SHA1 Update fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_digest_final(bool md5, CrALOperation* op, std::uint8_t* out, std::uint32_t* outLength)
{
    const int rc = op->container ? op->container->hash_final(op->container, out) : zantor::ZT_ERR_NULL;
    if (outLength)
        *outLength = md5 ? 16 : 20;
    if (rc != 0) {
        std::printf(md5 ? "ZANTOR MD5 Final fail!! check error code[%d]\n" : "ZANTOR SHA1 Final fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    release(op);
    return CRAL_OK;
}

std::uint32_t zantor_rsa_open(const CrALCipherParams*, CrALOperation* op, std::uint32_t keySizeCode)
{
    const std::uint32_t id = keySizeCode == CRAL_KEY_512    ? zantor::ZT_ALG_RSA512
                             : keySizeCode == CRAL_KEY_1024 ? zantor::ZT_ALG_RSA1024_KEYGEN
                             : keySizeCode == CRAL_KEY_2048 ? zantor::ZT_ALG_RSA2048
                                                            : 0;
    release(op);
    op->container = id ? zantor::create_ZantorContainer(id) : nullptr;
    return op->container ? CRAL_OK : CRAL_FUNCTION_FAILED;
}

namespace {

// Loads n and, as asked, e and d into the RSA container.
int setRsaKey(zantor::ZantorContainer* c, std::uint32_t padding, const RsaKeyRecord* key, bool withE, bool withD)
{
    return c->rsa_set_key(c, padding, key->c[2].value, key->c[2].length, withE ? key->c[1].value : nullptr,
                          key->c[1].length, withD ? key->c[0].value : nullptr, key->c[0].length);
}

} // namespace

std::uint32_t zantor_rsa_verify(const CrALCipherParams*, CrALOperation* op, const std::uint8_t* digest,
                                std::uint32_t length, const std::uint8_t* signature, std::uint32_t signatureLength,
                                const RsaKeyRecord* key)
{
    zantor::ZantorContainer* c = op->container;
    if (!c)
        return CRAL_FUNCTION_FAILED;
    int rc = setRsaKey(c, zantor::ZT_PAD_RSA_PSS, key, true, false);
    if (rc != 0) {
        std::printf("ZANTOR Verify RSA Key Set fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    int result = zantor::ZT_ERR_MISMATCH;
    rc = c->verify(c, digest, length, signature, signatureLength, &result);
    if (rc != 0 || result != 0) {
        std::printf("ZANTOR RSA Verify fail!! check error code[%d]\n", rc != 0 ? rc : result);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_rsa_sign(const CrALCipherParams*, CrALOperation* op, const std::uint8_t* digest,
                              std::uint32_t length, std::uint8_t* signature, std::uint32_t* signatureLength,
                              const RsaKeyRecord* key)
{
    zantor::ZantorContainer* c = op->container;
    if (!c)
        return CRAL_FUNCTION_FAILED;
    int rc = setRsaKey(c, zantor::ZT_PAD_RSA_PSS, key, true, true);
    if (rc != 0) {
        std::printf("ZANTOR Sign RSA Key Set fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    rc = c->sign(c, digest, length, signature, signatureLength);
    if (rc != 0) {
        std::printf("ZANTOR RSA Sign fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_rsa_crypt(const CrALCipherParams* p, CrALOperation* op, const std::uint8_t* in,
                               std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength, int direction,
                               const RsaKeyRecord* key, int keyPart)
{
    const std::uint32_t padding = p->rsaPadding == CRAL_PAD_RSA_OAEP  ? zantor::ZT_PAD_RSA_OAEP
                                  : p->rsaPadding == CRAL_PAD_RSA_RAW ? zantor::ZT_PAD_NONE
                                                                      : 0;
    if (!padding)
        return CRAL_PADDING_INVALID;
    if (direction != 1 && direction != 2)
        return CRAL_OK;
    // Encryption takes the public exponent and decryption the private one; the other part would leave
    // the container with an exponent never set.
    if ((direction == 1) != (keyPart == 1))
        return CRAL_FUNCTION_FAILED;
    zantor::ZantorContainer* c = op->container;
    if (!c)
        return CRAL_FUNCTION_FAILED;
    int rc = setRsaKey(c, padding, key, keyPart == 1, keyPart != 1);
    if (rc != 0) {
        std::printf(direction == 1 ? "ZANTOR Encrypt RSA Key Set fail!! check error code[%d]\n"
                                   : "ZANTOR Decrypt RSA Key Set fail!! check error code[%d]\n",
                    rc);
        return CRAL_FUNCTION_FAILED;
    }
    if (direction == 1) {
        rc = c->pk_encrypt(c, in, length, out, outLength);
        if (rc != 0) {
            std::printf("ZANTOR RSA Encrypt fail!! check error code\n");
            return CRAL_FUNCTION_FAILED;
        }
    } else {
        rc = c->pk_decrypt(c, in, length, out, outLength);
        if (rc != 0) {
            std::printf("ZANTOR RSA Decrypt fail!! check error code[%d]\n", rc);
            return CRAL_FUNCTION_FAILED;
        }
    }
    return CRAL_OK;
}

std::uint32_t zantor_release(const CrALCipherParams*, CrALOperation* op)
{
    release(op);
    return CRAL_OK;
}

bool set_curve_160(zantor::ZantorContainer* c, std::uint32_t curve)
{
    const zantor::EcCurveRecord* r = curve == zantor::ZT_CURVE_SECP160R1 ? zantor::ec_curve_lookup(curve) : nullptr;
    return r && c->ec_set_curve(c, 160, r->p, 20, r->a, 20, r->b, 20, r->gx, 20, r->gy, 20, r->n, 21) == 0;
}

std::uint32_t zantor_ecdsa_open(const CrALCipherParams*, CrALOperation* op)
{
    release(op);
    op->container = zantor::create_ZantorContainer(zantor::ZT_ALG_ECDSA);
    return op->container ? CRAL_OK : CRAL_FUNCTION_FAILED;
}

std::uint32_t zantor_ecdsa_verify(const CrALCipherParams*, CrALOperation* op, const std::uint8_t* digest,
                                  std::uint32_t length, const std::uint8_t* signature, std::uint32_t signatureLength,
                                  const EcKeyRecord* key)
{
    zantor::ZantorContainer* c = op->container;
    if (!c)
        return CRAL_FUNCTION_FAILED;
    if (!set_curve_160(c, key->curve)) { // the 24-byte curve 409 does not fit the 160-bit entries
        std::printf("Zantor EC_setCurve is failed.\n");
        return CRAL_FUNCTION_FAILED;
    }
    int rc = c->ec_set_key(c, nullptr, 0, key->x.value, key->x.length, key->y.value, key->y.length);
    if (rc != 0) {
        std::printf("ZANTOR Verify ECDSA Key Set fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    int result = zantor::ZT_ERR_MISMATCH;
    rc = c->verify(c, digest, length, signature, signatureLength, &result);
    if (rc != 0) {
        std::printf("ZANTOR ECDSA Verify fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t zantor_ecdsa_sign(const CrALCipherParams*, CrALOperation* op, const std::uint8_t* digest,
                                std::uint32_t length, std::uint8_t* signature, std::uint32_t* signatureLength,
                                const EcKeyRecord* key)
{
    zantor::ZantorContainer* c = op->container;
    if (!c)
        return CRAL_FUNCTION_FAILED;
    if (!set_curve_160(c, key->curve)) {
        std::printf("Zantor EC_setCurve is failed.\n");
        return CRAL_FUNCTION_FAILED;
    }
    int rc = c->ec_set_key(c, key->d.value, key->d.length, nullptr, 0, nullptr, 0);
    if (rc != 0) {
        std::printf("ZANTOR Sign ECDSA Key Set fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    std::uint32_t n = 0;
    rc = c->sign(c, digest, length, signature, &n);
    if (rc != 0) {
        std::printf("ZANTOR ECDSA Sign fail!! check error code[%d]\n", rc);
        return CRAL_FUNCTION_FAILED;
    }
    *signatureLength = 40;
    return CRAL_OK;
}

std::uint32_t aria_text_init(const CrALCipherParams* p, CrALAux* aux, const std::uint8_t* key, int direction)
{
    if (!aux)
        return CRAL_FUNCTION_FAILED;
    if (!aux->roundKeys)
        aux->roundKeys = static_cast<std::uint8_t*>(zantor::ZTMalloc(zantor::ARIA_SCHEDULE_BYTES));
    if (!aux->roundKeys)
        return CRAL_FUNCTION_FAILED;
    const int bits = int(key_size_bits(p->keySizeCode));
    const int rounds = direction == 2 ? zantor::aria_expand_decrypt_key(key, bits, aux->roundKeys)
                                      : zantor::aria_expand_encrypt_key(key, bits, aux->roundKeys);
    aux->rounds = std::uint32_t(rounds);
    return rounds ? CRAL_OK : CRAL_FUNCTION_FAILED;
}

std::uint32_t aria_text_crypt(const CrALCipherParams*, CrALAux* aux, const std::uint8_t* in, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t* outLength, int direction)
{
    if (!aux || !aux->roundKeys)
        return CRAL_FUNCTION_FAILED;
    if (direction == 1) {
        // the text and its terminating zero byte, in whole blocks taken from a zero-padded copy
        const std::uint32_t blocks = length / 16 + 1;
        std::vector<std::uint8_t> copy(std::size_t(blocks) * 16, 0);
        if (length)
            std::memcpy(copy.data(), in, length);
        for (std::uint32_t b = 0; b < blocks; ++b)
            zantor::aria_crypt_block(copy.data() + 16 * b, int(aux->rounds), aux->roundKeys, out + 16 * b);
        zantor::ZTWipe(copy.data(), copy.size());
        *outLength = 16 * blocks;
        return CRAL_OK;
    }
    const std::uint32_t blocks = length / 16;
    for (std::uint32_t b = 0; b < blocks; ++b)
        zantor::aria_crypt_block(in + 16 * b, int(aux->rounds), aux->roundKeys, out + 16 * b);
    std::uint32_t text = 0;
    while (text < 16 * blocks && out[text] != 0)
        ++text;
    *outLength = text;
    return CRAL_OK;
}

std::uint32_t aria_text_final(const CrALCipherParams*, CrALAux* aux)
{
    if (aux && aux->roundKeys) {
        zantor::ZTWipe(aux->roundKeys, zantor::ARIA_SCHEDULE_BYTES);
        zantor::ZTFree(aux->roundKeys);
        aux->roundKeys = nullptr;
    }
    return CRAL_OK;
}

} // namespace cral
