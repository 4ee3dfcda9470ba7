// The random generator's two layer calls on the shared state, and the entries that make key
// material: session random bytes on the key-generation state, RSA pairs, EC pairs and ECDH values.
#include "cral/random_entries.h"

#include "cral/adapters.h"
#include "cral/session.h"
#include "zantor/codes.h"
#include "zantor/ec_curves.h"
#include "zantor/rbg.h"

#include <cstdio>
#include <cstring>

namespace cral {

namespace {

std::uint8_t g_sharedState[16];
std::uint8_t g_keyGenerationState[16];

struct ContainerGuard {
    zantor::ZantorContainer* c;
    ~ContainerGuard() { zantor::free_ZantorContainer(c); }
};

// Steps 1 and 2 of the EC key-pair entries.
std::uint32_t checkEcRequest(std::uint32_t session, std::uint32_t curve, const EcKeyRecord* record, const char* entry)
{
    if (curve == 0) {
        std::printf("EC_ID is invalid.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (!record) {
        std::printf("Key buffer to store is NULL.\n");
        return CRAL_INVALID_PARAMETER;
    }
    const CrALSession* s = find_session(session);
    if (!s) {
        std::printf("Session ID is invalid.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (word_engine(s->mapping.sign) != CRAL_ENGINE_ZANTOR) {
        std::printf("This engine is not supported in %s function.\n", entry);
        return CRAL_INVALID_PARAMETER;
    }
    return CRAL_OK;
}

} // namespace

std::uint32_t generate_session_random(std::uint32_t session, std::uint32_t bits, std::uint8_t* out)
{
    const CrALSession* s = find_session(session);
    if (!s) {
        std::printf("Session ID is invalid.\n");
        return CRAL_INVALID_PARAMETER;
    }
    const std::uint32_t engine = word_engine(s->mapping.symmetric);
    if (engine != CRAL_ENGINE_ZANTOR && engine != CRAL_ENGINE_ARIA)
        return CRAL_ENGINE_INVALID;
    return zantor::rbg_generate(g_keyGenerationState, bits, out) == 0 ? CRAL_OK : CRAL_FUNCTION_FAILED;
}

std::uint32_t generate_RSA_keypair(std::uint32_t session, RsaKeyRecord* record, std::uint32_t bits)
{
    const CrALSession* s = find_session(session);
    if (!s) {
        std::printf("Session ID is invalid.\n");
        return CRAL_INVALID_PARAMETER;
    }
    const std::uint32_t w = s->mapping.asymmetric;
    if (word_engine(w) != CRAL_ENGINE_ZANTOR)
        return CRAL_ENGINE_INVALID;
    if (word_padding(w) != CRAL_PAD_RSA_RAW && word_padding(w) != CRAL_PAD_RSA_OAEP)
        return CRAL_PADDING_INVALID;
    if (bits != 1024 && bits != 2048)
        return CRAL_ENGINE_INVALID;
    ContainerGuard c{zantor::create_ZantorContainer(bits == 1024 ? zantor::ZT_ALG_RSA1024_KEYGEN : zantor::ZT_ALG_RSA2048)};
    if (!c.c)
        return CRAL_FUNCTION_FAILED;
    std::uint32_t nl = 0, el = 0, dl = 0;
    if (c.c->rsa_generate_keypair(c.c, zantor::ZT_PAD_RSA_OAEP, record->c[2].value, &nl, record->c[1].value, &el,
                                  record->c[0].value, &dl) != 0)
        return CRAL_FUNCTION_FAILED;
    record->c[2].length = nl;
    record->c[1].length = el;
    record->c[0].length = dl;
    return CRAL_OK;
}

std::uint32_t generate_ECDH_keypair(std::uint32_t session, std::uint32_t curve, EcKeyRecord* record)
{
    if (std::uint32_t rc = checkEcRequest(session, curve, record, "generate_ECDH_keypair"))
        return rc;
    if (curve != zantor::ZT_CURVE_SECP160R1) {
        std::printf("Zantor can't support this EC ID");
        return CRAL_INVALID_PARAMETER;
    }
    ContainerGuard c{zantor::create_ZantorContainer(zantor::ZT_ALG_ECDH)};
    std::uint8_t priv[20], pub[40];
    if (!c.c || !set_curve_160(c.c, curve) || c.c->dh_generate_keypair(c.c, priv, pub) != 0) {
        std::printf("Zantor_gen_EC_keypair is failed.\n");
        return CRAL_FUNCTION_FAILED;
    }
    std::memcpy(record->d.value, priv, 20);
    std::memcpy(record->x.value, pub, 20);
    std::memcpy(record->y.value, pub + 20, 20);
    record->d.length = record->x.length = record->y.length = 20;
    zantor::ZTWipe(priv, sizeof(priv));
    return CRAL_OK;
}

std::uint32_t generate_EC_keypair(std::uint32_t session, std::uint32_t curve, EcKeyRecord* record)
{
    if (std::uint32_t rc = checkEcRequest(session, curve, record, "generate_EC_keypair"))
        return rc;
    ContainerGuard c{zantor::create_ZantorContainer(zantor::ZT_ALG_ECDSA)};
    if (!c.c || !set_curve_160(c.c, curve) ||
        c.c->ec_generate_keypair(c.c, record->d.value, &record->d.length, record->x.value, &record->x.length,
                                 record->y.value, &record->y.length) != 0) {
        std::printf("Zantor_gen_EC_keypair is failed.\n");
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

std::uint32_t generate_ECDH_authkey(std::uint32_t engine, zantor::ZantorContainer* container,
                                    const std::uint8_t* peerKey, const std::uint8_t* privateKey, std::uint8_t* out,
                                    std::uint32_t outLength)
{
    if (!container || !peerKey) {
        std::printf("Input key is NULL.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (!out) {
        std::printf("Out buffer to store authentication key is NULL.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (engine != CRAL_ENGINE_ZANTOR) {
        std::printf("This engine is not supported.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (outLength < 20) {
        std::printf("Out buffer size must be bigger than 20(bytes) or same in Zantor.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (!privateKey) {
        std::printf("Generated random number is NULL.\n");
        return CRAL_INVALID_PARAMETER;
    }
    if (container->dh_compute_key(container, privateKey, peerKey, out) != 0) {
        std::printf("Dromo_generateDHKey is failed.\n");
        return CRAL_FUNCTION_FAILED;
    }
    return CRAL_OK;
}

} // namespace cral

using namespace cral;

std::uint32_t C_SeedRandom(const std::uint8_t* seed, std::uint32_t length)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!seed || length == 0)
        return CRAL_INVALID_PARAMETER;
    if (length > 16)
        return CRAL_FUNCTION_FAILED;
    std::lock_guard<std::mutex> guard(layer_lock());
    std::memset(g_sharedState, 0, sizeof(g_sharedState));
    std::memcpy(g_sharedState, seed, length);
    return CRAL_OK;
}

std::uint32_t C_GenerateRandom(std::uint8_t* out, std::uint32_t count)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!out || count == 0 || count > 0x1fffffff) // the generator counts bits in 32 bits
        return CRAL_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(layer_lock());
    return zantor::rbg_generate(g_sharedState, 8 * count, out) == 0 ? CRAL_OK : CRAL_FUNCTION_FAILED;
}
