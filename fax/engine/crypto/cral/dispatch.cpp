// The provider table: each step reads the word of its use when it runs and calls the adapter of the
// word's algorithm; an engine that does not serve the algorithm answers 9, another algorithm 8.
#include "cral/adapters.h"

#include <cstdio>

namespace cral {

namespace {

// The engine check of an algorithm: ARIA is engine 3's, everything else engine 2's.
std::uint32_t engineFor(std::uint32_t word)
{
    const std::uint32_t wanted = word_algorithm(word) == CRAL_ALG_ARIA ? CRAL_ENGINE_ARIA : CRAL_ENGINE_ZANTOR;
    return word_engine(word) == wanted ? CRAL_OK : CRAL_ENGINE_INVALID;
}

// The digest word's algorithm: MD5 (true), SHA-1 (false), or an error.
std::uint32_t digestKind(const CrALSession* s, bool* md5)
{
    const std::uint32_t w = s->mapping.digest;
    if (std::uint32_t rc = engineFor(w))
        return rc;
    if (word_algorithm(w) != CRAL_ALG_MD5 && word_algorithm(w) != CRAL_ALG_SHA1)
        return CRAL_ALGORITHM_INVALID;
    *md5 = word_algorithm(w) == CRAL_ALG_MD5;
    return CRAL_OK;
}

std::uint32_t digestInit(CrALSession* s)
{
    bool md5 = false;
    if (std::uint32_t rc = digestKind(s, &md5))
        return rc;
    return zantor_digest_init(md5, s->op);
}

std::uint32_t digestUpdate(CrALSession* s, const std::uint8_t* data, std::uint32_t length)
{
    bool md5 = false;
    if (std::uint32_t rc = digestKind(s, &md5))
        return rc;
    return zantor_digest_update(md5, s->op, data, length);
}

std::uint32_t digestFinal(CrALSession* s, std::uint8_t* out, std::uint32_t* outLength)
{
    bool md5 = false;
    if (std::uint32_t rc = digestKind(s, &md5))
        return rc;
    return zantor_digest_final(md5, s->op, out, outLength);
}

// The block family of the symmetric word's algorithm, or false for RC4 and ARIA.
bool blockFamily(std::uint32_t algorithm, BlockFamily* f)
{
    switch (algorithm) {
    case CRAL_ALG_AES:
        *f = BlockFamily::Aes;
        return true;
    case CRAL_ALG_DES:
        *f = BlockFamily::Des;
        return true;
    case CRAL_ALG_TDES:
        *f = BlockFamily::Tdes;
        return true;
    default:
        return false;
    }
}

std::uint32_t symmetricInit(CrALSession* s, const std::uint8_t* key, std::uint32_t keyLength, int direction)
{
    const std::uint32_t w = s->mapping.symmetric;
    if (keyLength * 8 != key_size_bits(word_key_size(w))) {
        std::printf("Key Invalid. can't init operation.\n");
        return CRAL_KEY_INVALID;
    }
    const std::uint32_t algorithm = word_algorithm(w);
    if (algorithm != CRAL_ALG_AES && algorithm != CRAL_ALG_DES && algorithm != CRAL_ALG_TDES &&
        algorithm != CRAL_ALG_RC4 && algorithm != CRAL_ALG_ARIA)
        return CRAL_ALGORITHM_INVALID;
    if (std::uint32_t rc = engineFor(w))
        return rc;
    BlockFamily f;
    if (blockFamily(algorithm, &f))
        return zantor_block_init(f, s->params, s->op, key, direction);
    if (algorithm == CRAL_ALG_RC4)
        return zantor_rc4_init(s->params, s->op, key);
    return aria_text_init(s->params, s->op->aux, key, direction);
}

std::uint32_t symmetricUpdate(CrALSession* s, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                              std::uint32_t* outLength, int direction)
{
    const std::uint32_t w = s->mapping.symmetric;
    if (std::uint32_t rc = engineFor(w))
        return rc;
    BlockFamily f;
    if (blockFamily(word_algorithm(w), &f))
        return zantor_block_update(f, s->params, s->op, in, length, out, outLength, direction);
    if (word_algorithm(w) == CRAL_ALG_RC4)
        return zantor_rc4_update(s->params, s->op, in, length, out, outLength);
    if (word_algorithm(w) == CRAL_ALG_ARIA)
        return aria_text_crypt(s->params, s->op->aux, in, length, out, outLength, direction);
    return CRAL_ALGORITHM_INVALID;
}

std::uint32_t symmetricFinal(CrALSession* s, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                             std::uint32_t* outPosition, int direction)
{
    const std::uint32_t w = s->mapping.symmetric;
    if (std::uint32_t rc = engineFor(w))
        return rc;
    BlockFamily f;
    if (blockFamily(word_algorithm(w), &f))
        return zantor_block_final(f, s->params, s->op, in, length, out, outPosition, direction);
    if (word_algorithm(w) == CRAL_ALG_RC4)
        return zantor_rc4_final(s->params, s->op);
    if (word_algorithm(w) == CRAL_ALG_ARIA)
        return aria_text_final(s->params, s->op->aux);
    return CRAL_ALGORITHM_INVALID;
}

// The asymmetric word must name RSA on engine 2.
std::uint32_t rsaWord(const CrALSession* s)
{
    const std::uint32_t w = s->mapping.asymmetric;
    if (word_algorithm(w) != CRAL_ALG_RSA)
        return CRAL_ALGORITHM_INVALID;
    return engineFor(w);
}

std::uint32_t asymmetricInit(CrALSession* s)
{
    if (std::uint32_t rc = rsaWord(s))
        return rc;
    return zantor_rsa_open(s->params, s->op, word_key_size(s->mapping.asymmetric));
}

std::uint32_t asymmetricUpdate(CrALSession* s, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                               std::uint32_t* outLength, int direction, const RsaKeyRecord* key, int keyPart)
{
    if (std::uint32_t rc = rsaWord(s))
        return rc;
    return zantor_rsa_crypt(s->params, s->op, in, length, out, outLength, direction, key, keyPart);
}

std::uint32_t asymmetricFinal(CrALSession* s)
{
    if (std::uint32_t rc = rsaWord(s))
        return rc;
    return zantor_release(s->params, s->op);
}

// The sign or verify word's algorithm, RSA or ECDSA on engine 2.
std::uint32_t signWord(std::uint32_t w)
{
    if (word_algorithm(w) != CRAL_ALG_RSA && word_algorithm(w) != CRAL_ALG_ECDSA)
        return CRAL_ALGORITHM_INVALID;
    return engineFor(w);
}

std::uint32_t signInit(CrALSession* s)
{
    if (std::uint32_t rc = signWord(s->mapping.sign))
        return rc;
    return word_algorithm(s->mapping.sign) == CRAL_ALG_RSA ? zantor_rsa_open(s->params, s->op, word_key_size(s->mapping.sign))
                                                             : zantor_ecdsa_open(s->params, s->op);
}

std::uint32_t sign(CrALSession* s, const std::uint8_t* digest, std::uint32_t length, std::uint8_t* signature,
                   std::uint32_t* signatureLength, const void* key)
{
    if (std::uint32_t rc = signWord(s->mapping.sign))
        return rc;
    if (word_algorithm(s->mapping.sign) == CRAL_ALG_RSA)
        return zantor_rsa_sign(s->params, s->op, digest, length, signature, signatureLength,
                               static_cast<const RsaKeyRecord*>(key));
    return zantor_ecdsa_sign(s->params, s->op, digest, length, signature, signatureLength,
                             static_cast<const EcKeyRecord*>(key));
}

std::uint32_t signFinal(CrALSession* s)
{
    if (std::uint32_t rc = signWord(s->mapping.sign))
        return rc;
    return zantor_release(s->params, s->op);
}

std::uint32_t verifyInit(CrALSession* s)
{
    if (std::uint32_t rc = signWord(s->mapping.verify))
        return rc;
    return word_algorithm(s->mapping.verify) == CRAL_ALG_RSA
               ? zantor_rsa_open(s->params, s->op, word_key_size(s->mapping.verify))
               : zantor_ecdsa_open(s->params, s->op);
}

std::uint32_t verify(CrALSession* s, const std::uint8_t* digest, std::uint32_t length, const std::uint8_t* signature,
                     std::uint32_t signatureLength, const void* key)
{
    if (std::uint32_t rc = signWord(s->mapping.verify))
        return rc;
    if (word_algorithm(s->mapping.verify) == CRAL_ALG_RSA)
        return zantor_rsa_verify(s->params, s->op, digest, length, signature, signatureLength,
                                 static_cast<const RsaKeyRecord*>(key));
    return zantor_ecdsa_verify(s->params, s->op, digest, length, signature, signatureLength,
                               static_cast<const EcKeyRecord*>(key));
}

std::uint32_t verifyFinal(CrALSession* s)
{
    if (std::uint32_t rc = signWord(s->mapping.verify))
        return rc;
    return zantor_release(s->params, s->op);
}

} // namespace

const ProviderTable kProviders = {digestInit,      digestUpdate, digestFinal,     symmetricInit, symmetricUpdate,
                                  symmetricFinal,  asymmetricInit, asymmetricUpdate, asymmetricFinal, signInit,
                                  sign,            signFinal,    verifyInit,      verify,        verifyFinal};

} // namespace cral
