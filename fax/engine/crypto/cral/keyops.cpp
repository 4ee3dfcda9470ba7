// The key calls: secret keys and key pairs made in the store, public keys exported and imported as
// big-endian blobs (and secret keys wrapped under RSA), the ECDH shared key of the key exchange, and
// key removal.
#include "cral/adapters.h"
#include "cral/random_entries.h"
#include "cral/session.h"
#include "cral/store_calls.h"
#include "zantor/codes.h"
#include "zantor/ec_curves.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace cral;

namespace {

std::uint32_t pairTypeOf(std::uint32_t algorithm)
{
    return algorithm == CRAL_ALG_RSA ? KEY_TYPE_RSA : algorithm == CRAL_ALG_ECDSA ? KEY_TYPE_ECDSA
                                                    : algorithm == CRAL_ALG_EC    ? KEY_TYPE_EC
                                                                                   : 0;
}

void putBE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t getBE(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The exchange blob of a key's public part: the store record with the private part empty and the
// 32-bit fields big-endian.
std::vector<std::uint8_t> exportBlob(std::uint32_t type, std::uint32_t id, const AnyKeyRecord& r)
{
    if (type == KEY_TYPE_RSA) {
        std::vector<std::uint8_t> blob(CRAL_RSA_BLOB_SIZE, 0);
        putBE(blob.data(), id);
        for (int i : {1, 2}) {
            std::uint8_t* field = blob.data() + 8 + 516 * i;
            putBE(field, r.rsa.c[i].length);
            std::memcpy(field + 4, r.rsa.c[i].value, r.rsa.c[i].length);
        }
        return blob;
    }
    std::vector<std::uint8_t> blob(CRAL_EC_BLOB_SIZE, 0);
    putBE(blob.data(), id);
    putBE(blob.data() + 88, r.ec.x.length);
    std::memcpy(blob.data() + 92, r.ec.x.value, r.ec.x.length);
    putBE(blob.data() + 164, r.ec.y.length);
    std::memcpy(blob.data() + 168, r.ec.y.value, r.ec.y.length);
    return blob;
}

// A public key from an exchange blob: 14 for a length beyond its field or an empty key.
std::uint32_t importBlob(std::uint32_t type, const std::uint8_t* blob, AnyKeyRecord& r)
{
    std::memset(&r, 0, sizeof(r));
    if (type == KEY_TYPE_RSA) {
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t* field = blob + 8 + 516 * i;
            const std::uint32_t length = getBE(field);
            if (length > 512 || ((i == 1 || i == 2) ? false : length != 0))
                return CRAL_KEY_INVALID;
            r.rsa.c[i].length = length;
            std::memcpy(r.rsa.c[i].value, field + 4, length);
        }
        return r.rsa.c[2].length && r.rsa.c[1].length ? CRAL_OK : CRAL_KEY_INVALID;
    }
    const std::uint32_t lx = getBE(blob + 88), ly = getBE(blob + 164);
    if (getBE(blob + 12) != 0 || lx > 72 || ly > 72 || lx == 0 || ly == 0)
        return CRAL_KEY_INVALID;
    r.ec.curve = zantor::ZT_CURVE_SECP160R1; // the curve of the layer's EC keys (key-size code 208)
    r.ec.x.length = lx;
    std::memcpy(r.ec.x.value, blob + 92, lx);
    r.ec.y.length = ly;
    std::memcpy(r.ec.y.value, blob + 168, ly);
    return CRAL_OK;
}

// One RSA operation on a session through the provider steps (init, update, final).
std::uint32_t rsaOnce(CrALSession* s, std::uint32_t keyId, int direction, const std::uint8_t* in, std::uint32_t length,
                      std::uint8_t* out, std::uint32_t* outLength)
{
    auto record = std::make_unique<AnyKeyRecord>();
    std::uint32_t rc = read_pair(KEY_TYPE_RSA, keyId, record.get());
    if (rc == CRAL_OK) {
        fill_params(s);
        rc = s->providers->asymmetricInit(s);
        if (rc == CRAL_OK)
            rc = s->providers->asymmetricUpdate(s, in, length, out, outLength, direction, &record->rsa, direction);
        s->providers->asymmetricFinal(s);
    }
    release_operation(s);
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    return rc;
}

} // namespace

std::uint32_t C_GenerateKey(std::uint32_t session, std::uint32_t* key)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!key)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    const std::uint32_t bits = key_size_bits(word_key_size(s->mapping.symmetric));
    if (bits == 0)
        return CRAL_KEY_SIZE_INVALID;
    const std::uint32_t type = secret_type_of(word_algorithm(s->mapping.symmetric));
    std::uint32_t id = 0;
    if (!type || store_generate(layer_store(), session, type | KEY_ATTR_PRIVATE, bits, &id) != KS_OK)
        return CRAL_FUNCTION_FAILED;
    *key = id;
    s->keyId = id;
    return CRAL_OK;
}

std::uint32_t C_GenerateKeyPair(std::uint32_t session, std::uint32_t* key)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!key)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    const std::uint32_t type = pairTypeOf(word_algorithm(s->mapping.asymmetric));
    if (!type)
        return CRAL_ALGORITHM_INVALID;
    const std::uint32_t bits = key_size_bits(word_key_size(s->mapping.asymmetric));
    if (bits == 0)
        return CRAL_KEY_SIZE_INVALID;
    std::uint32_t id = 0;
    if (store_generate(layer_store(), session, type | KEY_ATTR_PUBLIC | KEY_ATTR_PRIVATE, bits, &id) != KS_OK)
        return CRAL_FUNCTION_FAILED;
    *key = id;
    s->keyId = id;
    return CRAL_OK;
}

std::uint32_t C_WrapKey(std::uint32_t session, std::uint32_t wrappingKey, std::uint32_t key, std::uint8_t* blob,
                        std::uint32_t* blobLength)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!blob || !blobLength)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    auto record = std::make_unique<AnyKeyRecord>();
    if (wrappingKey == 0) {
        const std::uint32_t type = pairTypeOf(word_algorithm(s->mapping.asymmetric));
        if (!type)
            return CRAL_ALGORITHM_INVALID;
        if (read_key(type | KEY_ATTR_PUBLIC, key, record.get()) != CRAL_OK) {
            std::printf("Key ID Invaild \n");
            return CRAL_KMM_INVALID;
        }
        const std::vector<std::uint8_t> out = exportBlob(type, key, *record);
        if (out.size() > *blobLength)
            return CRAL_INVALID_PARAMETER;
        std::memcpy(blob, out.data(), out.size());
        *blobLength = std::uint32_t(out.size());
        return CRAL_OK;
    }
    const std::uint32_t type = secret_type_of(word_algorithm(s->mapping.symmetric));
    const std::uint32_t bytes = key_size_bits(word_key_size(s->mapping.symmetric)) / 8;
    if (!type || read_key(type | KEY_ATTR_PRIVATE, key, record.get()) != CRAL_OK) {
        std::printf("Key ID or Algorithm Invaild \n");
        return CRAL_KMM_INVALID;
    }
    if (record->secret.length != bytes)
        return CRAL_KEY_INVALID;
    if (word_algorithm(s->mapping.asymmetric) != CRAL_ALG_RSA)
        return CRAL_ALGORITHM_INVALID;
    std::vector<std::uint8_t> out(512);
    std::uint32_t n = 0;
    s->keyId = wrappingKey;
    const std::uint32_t rc = rsaOnce(s, wrappingKey, 1, record->secret.value, bytes, out.data(), &n);
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    if (rc != CRAL_OK)
        return rc;
    if (n > *blobLength)
        return CRAL_INVALID_PARAMETER;
    std::memcpy(blob, out.data(), n);
    *blobLength = n;
    return CRAL_OK;
}

std::uint32_t C_UnwrapKey(std::uint32_t session, std::uint32_t unwrappingKey, const std::uint8_t* blob,
                          std::uint32_t blobLength, std::uint32_t* key)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!blob || !blobLength || !key)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    auto record = std::make_unique<AnyKeyRecord>();
    std::memset(record.get(), 0, sizeof(AnyKeyRecord));
    std::uint32_t kind = 0, id = 0;
    if (s->mapping.encryptType == CRAL_ENCRYPT_SYMMETRIC) {
        const std::uint32_t w = s->mapping.symmetric;
        const std::uint32_t code = blobLength <= 0x1fffffff ? key_size_code(8 * blobLength) : 0;
        if (!code || !symmetric_size_allowed(word_algorithm(w), word_engine(w), code))
            return CRAL_KEY_SIZE_INVALID;
        if (unwrappingKey != 0)
            return CRAL_KEY_INVALID; // unwrapping needs an asymmetric encrypt type
        const std::uint32_t type = secret_type_of(word_algorithm(w));
        if (!type || blobLength > secret_capacity(type))
            return CRAL_KEY_INVALID;
        record->secret.length = blobLength;
        std::memcpy(record->secret.value, blob, blobLength);
        kind = type | KEY_ATTR_PRIVATE;
    } else if (unwrappingKey == 0) {
        const std::uint32_t type = pairTypeOf(word_algorithm(s->mapping.asymmetric));
        if (!type)
            return CRAL_ALGORITHM_INVALID;
        if (blobLength != (type == KEY_TYPE_RSA ? CRAL_RSA_BLOB_SIZE : CRAL_EC_BLOB_SIZE))
            return CRAL_KEY_SIZE_INVALID;
        if (std::uint32_t rc = importBlob(type, blob, *record))
            return rc;
        kind = type | KEY_ATTR_PUBLIC;
    } else {
        if (word_algorithm(s->mapping.asymmetric) != CRAL_ALG_RSA)
            return CRAL_ALGORITHM_INVALID;
        std::vector<std::uint8_t> plain(512);
        std::uint32_t n = 0;
        s->keyId = unwrappingKey;
        if (std::uint32_t rc = rsaOnce(s, unwrappingKey, 2, blob, blobLength, plain.data(), &n))
            return rc;
        const std::uint32_t type = secret_type_of(word_algorithm(s->mapping.symmetric));
        if (!type || n == 0 || n > secret_capacity(type) || n > 256)
            return CRAL_KEY_INVALID;
        record->secret.length = n;
        std::memcpy(record->secret.value, plain.data(), n);
        zantor::ZTWipe(plain.data(), plain.size());
        kind = type | KEY_ATTR_PRIVATE;
    }
    const int rc = store_import(layer_store(), kind, record.get(), &id);
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    if (rc != KS_OK)
        return CRAL_FUNCTION_FAILED;
    *key = id;
    return CRAL_OK;
}

std::uint32_t C_DeriveKeyEx(std::uint32_t session, std::uint32_t ownKey, std::uint32_t peerKey,
                            std::uint32_t keySizeCode, std::uint32_t* key)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!key || !ownKey || !peerKey)
        return CRAL_INVALID_PARAMETER;
    if (!find_session(session))
        return CRAL_SESSION_HANDLE_INVALID;
    if (keySizeCode != CRAL_KEY_128 && keySizeCode != CRAL_KEY_192 && keySizeCode != CRAL_KEY_256)
        return CRAL_KEY_SIZE_INVALID;
    const std::uint32_t length = key_size_bits(keySizeCode) / 8;
    auto own = std::make_unique<AnyKeyRecord>(), peer = std::make_unique<AnyKeyRecord>();
    if (read_key(KEY_TYPE_EC | KEY_ATTR_PRIVATE, ownKey, own.get()) != CRAL_OK ||
        read_key(KEY_TYPE_EC | KEY_ATTR_PUBLIC, peerKey, peer.get()) != CRAL_OK) {
        std::printf("Key ID Invaild \n");
        return CRAL_KMM_INVALID;
    }
    struct Guard {
        zantor::ZantorContainer* c;
        ~Guard() { zantor::free_ZantorContainer(c); }
    } container{zantor::create_ZantorContainer(zantor::ZT_ALG_ECDH)};
    if (!container.c)
        return CRAL_FUNCTION_FAILED;
    if (!zantor::ec_curve_lookup(zantor::ZT_CURVE_SECP160R1))
        return CRAL_INVALID_PARAMETER;
    if (!set_curve_160(container.c, zantor::ZT_CURVE_SECP160R1))
        return CRAL_FUNCTION_FAILED;
    // x and y (each at most 20 bytes, as numbers) into a zeroed 40-byte buffer, the scalar likewise
    if (peer->ec.x.length > 20 || peer->ec.y.length > 20 || own->ec.d.length > 20)
        return CRAL_KEY_INVALID;
    std::uint8_t point[40] = {}, scalar[20] = {}, shared[20] = {};
    std::memcpy(point + 20 - peer->ec.x.length, peer->ec.x.value, peer->ec.x.length);
    std::memcpy(point + 40 - peer->ec.y.length, peer->ec.y.value, peer->ec.y.length);
    std::memcpy(scalar + 20 - own->ec.d.length, own->ec.d.value, own->ec.d.length);
    zantor::ZTWipe(own.get(), sizeof(AnyKeyRecord));
    std::uint32_t rc = generate_ECDH_authkey(CRAL_ENGINE_ZANTOR, container.c, point, scalar, shared, sizeof(shared));
    zantor::ZTWipe(scalar, sizeof(scalar));
    if (rc != CRAL_OK)
        return CRAL_FUNCTION_FAILED;
    SecretKeyRecord derived{0, KEY_TYPE_AES | KEY_ATTR_PRIVATE, length, {}};
    for (std::uint32_t i = 0; i < length; ++i)
        derived.value[i] = i < 20 ? shared[i] : std::uint8_t(shared[i - 20] ^ CRAL_FIXED_IV[i - 20]);
    zantor::ZTWipe(shared, sizeof(shared));
    std::uint32_t id = 0;
    const int stored = store_import(layer_store(), derived.flags, &derived, &id);
    zantor::ZTWipe(&derived, sizeof(derived));
    if (stored != KS_OK)
        return CRAL_FUNCTION_FAILED;
    *key = id;
    return CRAL_OK;
}

std::uint32_t C_DeriveKey(std::uint32_t session, std::uint32_t ownKey, std::uint32_t peerKey, std::uint32_t* key)
{
    return C_DeriveKeyEx(session, ownKey, peerKey, CRAL_KEY_128, key);
}

std::uint32_t C_DeleteKey(std::uint32_t session, std::uint32_t key)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!find_session(session))
        return CRAL_SESSION_HANDLE_INVALID;
    if (store_remove(layer_store(), key) != KS_OK) {
        std::printf("Key ID Invaild \n");
        return CRAL_KMM_INVALID;
    }
    return CRAL_OK;
}
