// The mapping calls: a mechanism word per use, checked before the session is looked up.
#include "cral/session.h"

using namespace cral;

namespace cral {

bool symmetric_size_allowed(std::uint32_t algorithm, std::uint32_t engine, std::uint32_t code)
{
    switch (algorithm) {
    case CRAL_ALG_AES:
        if (engine == CRAL_ENGINE_ZANTOR)
            return code == CRAL_KEY_128 || code == CRAL_KEY_192 || code == CRAL_KEY_256;
        return code >= CRAL_KEY_128 && code <= CRAL_KEY_256;
    case CRAL_ALG_ARIA:
        return code >= CRAL_KEY_128 && code <= CRAL_KEY_256;
    case CRAL_ALG_DES:
        return code == CRAL_KEY_64;
    case CRAL_ALG_TDES:
        return code == CRAL_KEY_128 || code == CRAL_KEY_192;
    case CRAL_ALG_RC4:
        return code >= CRAL_KEY_40 && code <= CRAL_KEY_128;
    default:
        return true; // no size rule; the algorithm itself is refused later
    }
}

} // namespace cral

namespace {

bool isKeyPairAlgorithm(std::uint32_t algorithm)
{
    return algorithm == CRAL_ALG_RSA || algorithm == CRAL_ALG_ECDSA || algorithm == CRAL_ALG_EC;
}

// The checks of a mapping, in order; 0 when it is accepted.
std::uint32_t checkMapping(std::uint32_t use, std::uint32_t algorithm, std::uint32_t mode, std::uint32_t padding,
                           std::uint32_t keySize, std::uint32_t engine)
{
    // 1. engine against algorithm
    if (engine == 1 || (algorithm == CRAL_ALG_ARIA && engine != CRAL_ENGINE_ARIA) ||
        (engine == CRAL_ENGINE_ARIA && algorithm != CRAL_ALG_ARIA))
        return CRAL_ALGORITHM_INVALID;
    // 2. use against algorithm
    if (use > CRAL_USE_VERIFY)
        return CRAL_MAPPING_INVALID;
    const bool asymmetricUse = use == CRAL_USE_ASYMMETRIC || use == CRAL_USE_SIGN || use == CRAL_USE_VERIFY;
    if (asymmetricUse && !isKeyPairAlgorithm(algorithm))
        return CRAL_ALGORITHM_INVALID;
    if (use == CRAL_USE_SYMMETRIC && algorithm > CRAL_ALG_RC4)
        return CRAL_ALGORITHM_INVALID;
    if (use == CRAL_USE_DIGEST && algorithm < CRAL_ALG_MD5)
        return CRAL_ALGORITHM_INVALID;
    // 3. use against mode
    if (use == CRAL_USE_SYMMETRIC && (mode < CRAL_MODE_ECB || mode > CRAL_MODE_CTR))
        return CRAL_MODE_INVALID;
    // 4. key size
    if (asymmetricUse) {
        const bool rsaSize = keySize == CRAL_KEY_512 || keySize == CRAL_KEY_1024 || keySize == CRAL_KEY_2048;
        if (algorithm == CRAL_ALG_RSA ? !rsaSize : keySize != CRAL_KEY_160)
            return CRAL_KEY_SIZE_INVALID;
    } else if (use == CRAL_USE_SYMMETRIC && !symmetric_size_allowed(algorithm, engine, keySize)) {
        return CRAL_KEY_SIZE_INVALID;
    }
    // 5. padding
    if (asymmetricUse && algorithm == CRAL_ALG_RSA && (padding == 0 || padding == CRAL_PAD_PKCS7))
        return CRAL_PADDING_INVALID;
    if (use == CRAL_USE_SYMMETRIC) {
        if (algorithm < CRAL_ALG_AES || algorithm > CRAL_ALG_RC4)
            return CRAL_ALGORITHM_INVALID;
        if (padding > CRAL_PAD_PKCS7)
            return CRAL_PADDING_INVALID;
    }
    return CRAL_OK;
}

} // namespace

std::uint32_t C_ChangeCryptoMapping(std::uint32_t session, std::uint32_t use, std::uint32_t algorithm,
                                    std::uint32_t mode, std::uint32_t padding, std::uint32_t keySize,
                                    std::uint32_t engine)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (std::uint32_t rc = checkMapping(use, algorithm, mode, padding, keySize, engine))
        return rc;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    const std::uint32_t word = algorithm + mode + padding + keySize + engine;
    std::uint32_t* words[5] = {&s->mapping.asymmetric, &s->mapping.symmetric, &s->mapping.digest, &s->mapping.sign,
                               &s->mapping.verify};
    *words[use] = word;
    return CRAL_OK;
}

std::uint32_t C_ChangeEncryptType(std::uint32_t session, std::uint32_t type)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (type > 2)
        return CRAL_INVALID_PARAMETER;
    s->mapping.encryptType = type;
    return CRAL_OK;
}
