// The session layer: sessions and their numbering, the mapping rules, the operations and their
// states, the fax key exchange between two sessions checked against libcrypto, the generator, and
// the key store with its key file.
#include "oracle.h"

#include "cral/cral.h"
#include "cral/keystore.h"
#include "cral/session.h"
#include "zantor/ec_curves.h"
#include "zantor/rbg.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using oracle::Bytes;

namespace {

// Each test starts and ends the layer.
class Layer : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(C_Initialize(), CRAL_OK); }
    void TearDown() override { C_Finalize(); }

    std::uint32_t open()
    {
        std::uint32_t id = 0;
        EXPECT_EQ(C_OpenSession(&id), CRAL_OK);
        return id;
    }
};

// The fax session's two mappings.
void ecMapping(std::uint32_t s)
{
    ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_ASYMMETRIC, CRAL_ALG_EC, 0, 0, CRAL_KEY_160, CRAL_ENGINE_ZANTOR), CRAL_OK);
}

void aesMapping(std::uint32_t s, std::uint32_t code, std::uint32_t mode = CRAL_MODE_CBC, std::uint32_t padding = CRAL_PAD_PKCS7)
{
    ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_SYMMETRIC, CRAL_ALG_AES, mode, padding, code, CRAL_ENGINE_ZANTOR), CRAL_OK);
    ASSERT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_SYMMETRIC), CRAL_OK);
}

// A raw secret key imported under the session's symmetric word.
std::uint32_t importSecret(std::uint32_t s, const Bytes& key)
{
    std::uint32_t id = 0;
    EXPECT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_SYMMETRIC), CRAL_OK);
    EXPECT_EQ(C_UnwrapKey(s, 0, key.data(), std::uint32_t(key.size()), &id), CRAL_OK);
    return id;
}

Bytes encrypt(std::uint32_t s, std::uint32_t key, const Bytes& data, std::uint32_t* rc = nullptr)
{
    Bytes out(data.size() + 32);
    std::uint32_t n = std::uint32_t(out.size());
    std::uint32_t r = C_EncryptInit(s, key);
    if (r == CRAL_OK)
        r = C_Encrypt(s, data.data(), std::uint32_t(data.size()), out.data(), &n);
    if (rc)
        *rc = r;
    out.resize(r == CRAL_OK ? n : 0);
    return out;
}

Bytes decrypt(std::uint32_t s, std::uint32_t key, const Bytes& data)
{
    Bytes out(data.size() + 32);
    std::uint32_t n = std::uint32_t(out.size());
    EXPECT_EQ(C_DecryptInit(s, key), CRAL_OK);
    EXPECT_EQ(C_Decrypt(s, data.data(), std::uint32_t(data.size()), out.data(), &n), CRAL_OK);
    out.resize(n);
    return out;
}

// One side of the key exchange: its EC pair and the 240-byte blob of its public key.
struct Side {
    std::uint32_t session = 0, pair = 0;
    Bytes blob = Bytes(CRAL_EC_BLOB_SIZE, 0);
};

Side makeSide()
{
    Side side;
    EXPECT_EQ(C_OpenSession(&side.session), CRAL_OK);
    ecMapping(side.session);
    EXPECT_EQ(C_GenerateKeyPair(side.session, &side.pair), CRAL_OK);
    EXPECT_EQ(C_ChangeEncryptType(side.session, CRAL_ENCRYPT_ASYMMETRIC), CRAL_OK);
    std::uint32_t n = CRAL_EC_BLOB_SIZE;
    EXPECT_EQ(C_WrapKey(side.session, 0, side.pair, side.blob.data(), &n), CRAL_OK);
    EXPECT_EQ(n, CRAL_EC_BLOB_SIZE);
    return side;
}

std::uint32_t importPeer(std::uint32_t s, const Bytes& blob)
{
    ecMapping(s);
    EXPECT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_ASYMMETRIC), CRAL_OK);
    std::uint32_t id = 0;
    EXPECT_EQ(C_UnwrapKey(s, 0, blob.data(), std::uint32_t(blob.size()), &id), CRAL_OK);
    return id;
}

std::uint32_t u32be(const Bytes& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

} // namespace

TEST_F(Layer, SessionsAreNumberedAndLimited)
{
    EXPECT_EQ(C_Initialize(), CRAL_ALREADY_INITIALIZED);
    EXPECT_EQ(open(), 1u);
    EXPECT_EQ(open(), 2u);
    EXPECT_EQ(C_CloseSession(1), CRAL_OK);
    EXPECT_EQ(open(), 3u);
    EXPECT_EQ(C_CloseSession(0), CRAL_OK);
    EXPECT_EQ(C_CloseSession(1), CRAL_SESSION_HANDLE_INVALID);
    for (int i = 0; i < 98; ++i) // 100 open
        open();
    std::uint32_t id = 0;
    EXPECT_EQ(C_OpenSession(&id), CRAL_OK) << "a 101st session opens";
    EXPECT_EQ(C_OpenSession(&id), CRAL_TOO_MANY_SESSIONS);
    EXPECT_EQ(C_CloseSession(2), CRAL_OK);
    EXPECT_EQ(C_OpenSession(&id), CRAL_OK);
    EXPECT_EQ(id, 103u);
    EXPECT_EQ(C_CloseAllSessions(), CRAL_OK);
    EXPECT_EQ(C_Finalize(), CRAL_OK);
    EXPECT_EQ(C_OpenSession(&id), CRAL_NOT_INITIALIZED);
    EXPECT_EQ(C_ChangeEncryptType(1, 0), CRAL_NOT_INITIALIZED);
    EXPECT_EQ(C_Finalize(), CRAL_NOT_INITIALIZED);
    ASSERT_EQ(C_Initialize(), CRAL_OK);
    EXPECT_EQ(open(), 1u);
}

TEST_F(Layer, MappingRulesInTheirOrder)
{
    const std::uint32_t s = open();
    struct Case {
        std::uint32_t use, algorithm, mode, padding, size, engine, expected;
    };
    const Case cases[] = {
        {1, CRAL_ALG_AES, CRAL_MODE_CBC, CRAL_PAD_PKCS7, 240, 2, CRAL_OK},
        {1, CRAL_ALG_AES, CRAL_MODE_CBC, CRAL_PAD_PKCS7, 208, 2, CRAL_KEY_SIZE_INVALID},
        {1, CRAL_ALG_AES, 0x6000, CRAL_PAD_PKCS7, 240, 2, CRAL_MODE_INVALID},
        {1, CRAL_ALG_AES, CRAL_MODE_CBC, 0x3000000, 240, 2, CRAL_PADDING_INVALID},
        {0, CRAL_ALG_RSA, 0, CRAL_PAD_PKCS7, 272, 2, CRAL_PADDING_INVALID},
        {0, CRAL_ALG_RSA, 0, 0, 272, 2, CRAL_PADDING_INVALID},
        {0, CRAL_ALG_RSA, 0, CRAL_PAD_RSA_OAEP, 256, 2, CRAL_OK},
        {0, CRAL_ALG_RSA, 0, CRAL_PAD_RSA_OAEP, 272, 2, CRAL_OK},
        {0, CRAL_ALG_RSA, 0, CRAL_PAD_RSA_OAEP, 288, 2, CRAL_OK},
        {0, CRAL_ALG_RSA, 0, CRAL_PAD_RSA_OAEP, 208, 2, CRAL_KEY_SIZE_INVALID},
        {0, CRAL_ALG_EC, 0x5000, 0x7000000, 208, 2, CRAL_OK},
        {1, CRAL_ALG_ARIA, CRAL_MODE_ECB, CRAL_PAD_PKCS7, 192, 2, CRAL_ALGORITHM_INVALID},
        {1, CRAL_ALG_AES, CRAL_MODE_ECB, CRAL_PAD_PKCS7, 192, 3, CRAL_ALGORITHM_INVALID},
        {1, CRAL_ALG_AES, CRAL_MODE_ECB, CRAL_PAD_PKCS7, 192, 1, CRAL_ALGORITHM_INVALID},
        {5, CRAL_ALG_AES, 0, 0, 192, 2, CRAL_MAPPING_INVALID},
        {5, CRAL_ALG_AES, 0, 0, 192, 1, CRAL_ALGORITHM_INVALID},
        {1, 0, CRAL_MODE_ECB, 0, 192, 2, CRAL_ALGORITHM_INVALID},
        {2, CRAL_ALG_AES, 0, 0, 0, 2, CRAL_ALGORITHM_INVALID},
        {2, CRAL_ALG_MD5, 0, 0, 0, 2, CRAL_OK},
        {1, CRAL_ALG_DES, CRAL_MODE_CBC, 0, 64, 2, CRAL_OK},
        {1, CRAL_ALG_TDES, CRAL_MODE_CBC, 0, 240, 2, CRAL_KEY_SIZE_INVALID},
        {1, CRAL_ALG_RC4, CRAL_MODE_ECB, 0, 16, 2, CRAL_OK},
        {1, CRAL_ALG_ARIA, CRAL_MODE_ECB, 0, 208, 3, CRAL_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C_ChangeCryptoMapping(s, c.use, c.algorithm, c.mode, c.padding, c.size, c.engine), c.expected)
            << "use " << c.use << " algorithm " << std::hex << c.algorithm << " mode " << c.mode << " padding "
            << c.padding << std::dec << " size " << c.size << " engine " << c.engine;
    // a bad mapping on a missing session answers the mapping's code; a good one 179
    EXPECT_EQ(C_ChangeCryptoMapping(77, 1, CRAL_ALG_AES, CRAL_MODE_CBC, 0, 208, 2), CRAL_KEY_SIZE_INVALID);
    EXPECT_EQ(C_ChangeCryptoMapping(77, 1, CRAL_ALG_AES, CRAL_MODE_CBC, 0, 192, 2), CRAL_SESSION_HANDLE_INVALID);
    EXPECT_EQ(C_ChangeEncryptType(s, 3), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_ChangeEncryptType(s, 2), CRAL_OK);
    EXPECT_EQ(C_ChangeEncryptType(77, 0), CRAL_SESSION_HANDLE_INVALID);
}

TEST_F(Layer, DefaultMappingAndPaddingRules)
{
    const std::uint32_t s = open();
    // a new session: AES-128 in CBC without padding
    const std::uint32_t k16 = importSecret(s, Bytes(16, 0x11));
    testing::internal::CaptureStdout();
    std::uint32_t rc = 0;
    encrypt(s, k16, Bytes(20, 1), &rc);
    EXPECT_EQ(rc, CRAL_PADDING_INVALID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid input length. Check Padding. \n ");
    EXPECT_EQ(encrypt(s, k16, Bytes(32, 1)).size(), 32u);
    // AES-256 with PKCS #7: 100 and 96 bytes both give 112
    aesMapping(s, CRAL_KEY_256);
    const std::uint32_t k32 = importSecret(s, Bytes(32, 0x22));
    EXPECT_EQ(encrypt(s, k32, Bytes(100, 2)).size(), 112u);
    EXPECT_EQ(encrypt(s, k32, Bytes(96, 2)).size(), 112u);
    // a key shorter than the word's size
    testing::internal::CaptureStdout();
    EXPECT_EQ(C_EncryptInit(s, k16), CRAL_KEY_INVALID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key Invalid. can't init operation.\n");
}

TEST_F(Layer, FaxMappingEncryptsLikeLibcryptoAesCbc)
{
    const std::uint32_t s = open();
    aesMapping(s, CRAL_KEY_256);
    const Bytes key = oracle::Source(51).bytes(32);
    const std::uint32_t k = importSecret(s, key);
    const Bytes iv(CRAL_FIXED_IV, CRAL_FIXED_IV + 16);
    oracle::Source src(52);
    for (std::size_t len = 1; len <= 4096; len += 1 + len / 3) {
        const Bytes plain = src.bytes(len);
        const Bytes ours = encrypt(s, k, plain);
        const Bytes theirs = oracle::evpCrypt(oracle::evpCipher("AES-256-CBC"), key, iv, plain, true, true);
        ASSERT_EQ(oracle::hex(ours), oracle::hex(theirs)) << len << " bytes";
        ASSERT_EQ(ours.size(), (len / 16 + 1) * 16);
        ASSERT_EQ(decrypt(s, k, ours), plain);
    }
}

TEST_F(Layer, OutputThatDoesNotFitIsRefused)
{
    const std::uint32_t s = open();
    aesMapping(s, CRAL_KEY_256);
    const std::uint32_t k = importSecret(s, Bytes(32, 0x33));
    Bytes data(20, 4), out(64, 0xee);
    std::uint32_t n = 31; // one byte short of the 32 the padded block needs
    ASSERT_EQ(C_EncryptInit(s, k), CRAL_OK);
    EXPECT_EQ(C_Encrypt(s, data.data(), 20, out.data(), &n), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(out, Bytes(64, 0xee)) << "nothing written past the buffer";
    n = 32;
    ASSERT_EQ(C_EncryptInit(s, k), CRAL_OK);
    EXPECT_EQ(C_Encrypt(s, data.data(), 20, out.data(), &n), CRAL_OK);
    EXPECT_EQ(n, 32u);
}

TEST_F(Layer, FaxKeyExchangeBetweenHostAndDevice)
{
    oracle::loadProviders();
    const Side host = makeSide(), device = makeSide();
    // the blob: lengths of 20 at 88 and 164, bytes 4 to 87 zero
    EXPECT_EQ(u32be(host.blob, 0), host.pair);
    EXPECT_EQ(Bytes(host.blob.begin() + 4, host.blob.begin() + 88), Bytes(84, 0));
    EXPECT_EQ(u32be(host.blob, 88), 20u);
    EXPECT_EQ(u32be(host.blob, 164), 20u);
    const std::uint32_t deviceAtHost = importPeer(host.session, device.blob);
    const std::uint32_t hostAtDevice = importPeer(device.session, host.blob);
    EXPECT_NE(deviceAtHost, device.pair) << "the importer assigns its own identifier";
    std::uint32_t k1 = 0, k2 = 0;
    ASSERT_EQ(C_DeriveKeyEx(host.session, host.pair, deviceAtHost, CRAL_KEY_256, &k1), CRAL_OK);
    ASSERT_EQ(C_DeriveKeyEx(device.session, device.pair, hostAtDevice, CRAL_KEY_256, &k2), CRAL_OK);
    // both keys encrypt alike
    aesMapping(host.session, CRAL_KEY_256);
    aesMapping(device.session, CRAL_KEY_256);
    const Bytes page = oracle::Source(53).bytes(1023);
    const Bytes c1 = encrypt(host.session, k1, page);
    EXPECT_EQ(c1, encrypt(device.session, k2, page));
    EXPECT_EQ(decrypt(device.session, k2, c1), page);

    EXPECT_EQ(C_CloseSession(host.session), CRAL_OK);
    EXPECT_EQ(C_CloseSession(device.session), CRAL_OK);
}

namespace {

// The bytes of a secret key in the store.
Bytes secretBytes(std::uint32_t id)
{
    cral::SecretKeyRecord r{};
    EXPECT_EQ(cral::read_key(cral::KEY_TYPE_AES | cral::KEY_ATTR_PRIVATE, id, &r), CRAL_OK);
    return Bytes(r.value, r.value + r.length);
}

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// A 240-byte blob of libcrypto's key pair.
Bytes blobOf(EVP_PKEY* key)
{
    Bytes blob(CRAL_EC_BLOB_SIZE, 0);
    BIGNUM *x = nullptr, *y = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, &x);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y, &y);
    blob[91] = 20;
    blob[167] = 20;
    BN_bn2binpad(x, blob.data() + 92, 20);
    BN_bn2binpad(y, blob.data() + 168, 20);
    BN_free(x);
    BN_free(y);
    return blob;
}

// libcrypto's shared value of its private key and the public point of one of our blobs.
Bytes evpShared(EVP_PKEY* mine, const Bytes& blob)
{
    Bytes point{0x04};
    point.insert(point.end(), blob.begin() + 92, blob.begin() + 112);
    point.insert(point.end(), blob.begin() + 168, blob.begin() + 188);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "secp160r1", 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* fromData = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* peer = nullptr;
    EVP_PKEY_fromdata_init(fromData);
    EVP_PKEY_fromdata(fromData, &peer, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new_from_pkey(nullptr, mine, nullptr);
    EVP_PKEY_derive_init(derive);
    EVP_PKEY_derive_set_peer(derive, peer);
    Bytes out(20);
    std::size_t len = 20;
    EXPECT_EQ(EVP_PKEY_derive(derive, out.data(), &len), 1);
    EVP_PKEY_CTX_free(derive);
    EVP_PKEY_free(peer);
    EVP_PKEY_CTX_free(fromData);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return out;
}

} // namespace

TEST_F(Layer, DerivedKeysAreLibcryptosSharedValueLengthened)
{
    oracle::loadProviders();
    const Side host = makeSide();
    std::unique_ptr<EVP_PKEY, PkeyFree> device(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp160r1"));
    const std::uint32_t peer = importPeer(host.session, blobOf(device.get()));
    const Bytes shared = evpShared(device.get(), host.blob);
    std::uint32_t k = 0;
    ASSERT_EQ(C_DeriveKeyEx(host.session, host.pair, peer, CRAL_KEY_256, &k), CRAL_OK);
    const Bytes key = secretBytes(k);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(Bytes(key.begin(), key.begin() + 20), shared);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(key[20 + i], shared[i] ^ CRAL_FIXED_IV[i]) << i;
    ASSERT_EQ(C_DeriveKeyEx(host.session, host.pair, peer, CRAL_KEY_128, &k), CRAL_OK);
    EXPECT_EQ(secretBytes(k), Bytes(shared.begin(), shared.begin() + 16));
    ASSERT_EQ(C_DeriveKeyEx(host.session, host.pair, peer, CRAL_KEY_192, &k), CRAL_OK);
    EXPECT_EQ(secretBytes(k).size(), 24u);
    EXPECT_EQ(C_DeriveKeyEx(host.session, host.pair, peer, CRAL_KEY_160, &k), CRAL_KEY_SIZE_INVALID);
    EXPECT_EQ(C_DeriveKeyEx(host.session, host.pair, 0, CRAL_KEY_256, &k), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_DeriveKeyEx(99, host.pair, peer, CRAL_KEY_256, &k), CRAL_SESSION_HANDLE_INVALID);
    // blobs the exchange refuses
    Bytes shortBlob(239, 0);
    std::uint32_t id = 0;
    EXPECT_EQ(C_UnwrapKey(host.session, 0, shortBlob.data(), 239, &id), CRAL_KEY_SIZE_INVALID);
    Bytes tooLong = host.blob;
    tooLong[91] = 73; // an x length beyond its 72-byte field
    EXPECT_EQ(C_UnwrapKey(host.session, 0, tooLong.data(), 240, &id), CRAL_KEY_INVALID);
    // a point off the curve is imported as a key, and refused when the shared value is made
    Bytes offCurve = host.blob;
    offCurve[187] ^= 1;
    const std::uint32_t bad = importPeer(host.session, offCurve);
    EXPECT_EQ(C_DeriveKeyEx(host.session, host.pair, bad, CRAL_KEY_256, &k), CRAL_FUNCTION_FAILED);
    // deleting twice
    EXPECT_EQ(C_DeleteKey(host.session, peer), CRAL_OK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(C_DeleteKey(host.session, peer), CRAL_KMM_INVALID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key ID Invaild \n");
}

TEST_F(Layer, SecretKeysImportedAndWrappedUnderRsa)
{
    const std::uint32_t s = open();
    aesMapping(s, CRAL_KEY_128, CRAL_MODE_ECB, CRAL_PAD_NONE);
    const Bytes raw = oracle::Source(54).bytes(16);
    const std::uint32_t aes = importSecret(s, raw);
    EXPECT_EQ(secretBytes(aes), raw) << "a raw AES key at encrypt type 0";
    std::uint32_t id = 0;
    EXPECT_EQ(C_UnwrapKey(s, 0, raw.data(), 15, &id), CRAL_KEY_SIZE_INVALID);
    EXPECT_EQ(C_UnwrapKey(s, aes, raw.data(), 16, &id), CRAL_KEY_INVALID) << "unwrapping needs encrypt type 1 or 2";
    // an RSA pair under the default asymmetric word (1024 bits, OAEP), the AES key wrapped under it
    std::uint32_t rsa = 0;
    ASSERT_EQ(C_GenerateKeyPair(s, &rsa), CRAL_OK);
    Bytes blob(512);
    std::uint32_t n = std::uint32_t(blob.size());
    ASSERT_EQ(C_WrapKey(s, rsa, aes, blob.data(), &n), CRAL_OK);
    EXPECT_LE(n, 128u);
    blob.resize(n);
    ASSERT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_ASYMMETRIC), CRAL_OK);
    std::uint32_t back = 0;
    ASSERT_EQ(C_UnwrapKey(s, rsa, blob.data(), n, &back), CRAL_OK);
    EXPECT_EQ(secretBytes(back), raw);
    // the public part as the 4136-byte blob: modulus and exponent only
    Bytes pub(CRAL_RSA_BLOB_SIZE);
    n = CRAL_RSA_BLOB_SIZE;
    ASSERT_EQ(C_WrapKey(s, 0, rsa, pub.data(), &n), CRAL_OK);
    EXPECT_EQ(n, CRAL_RSA_BLOB_SIZE);
    EXPECT_EQ(u32be(pub, 8), 0u) << "no private exponent";
    EXPECT_EQ(u32be(pub, 1040), 128u) << "the modulus";
    n = 100;
    EXPECT_EQ(C_WrapKey(s, 0, rsa, pub.data(), &n), CRAL_INVALID_PARAMETER) << "a blob buffer too small";
    std::uint32_t imported = 0;
    EXPECT_EQ(C_UnwrapKey(s, 0, pub.data(), CRAL_RSA_BLOB_SIZE, &imported), CRAL_OK);
    EXPECT_EQ(C_UnwrapKey(s, 0, pub.data(), 240, &imported), CRAL_KEY_SIZE_INVALID);
}

namespace {

struct CallCase {
    const char* name;
    std::uint32_t (*call)(std::uint32_t session);
};

std::uint8_t g_buffer[512];
std::uint32_t g_length;

// Each call with good arguments on a session; the key ids are the fixture's.
std::uint32_t g_aesKey;

const CallCase kCalls[] = {
    {"C_EncryptInit", [](std::uint32_t s) { return C_EncryptInit(s, g_aesKey); }},
    {"C_Encrypt", [](std::uint32_t s) { g_length = 512; return C_Encrypt(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_EncryptUpdate", [](std::uint32_t s) { g_length = 512; return C_EncryptUpdate(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_EncryptFinal", [](std::uint32_t s) { g_length = 512; return C_EncryptFinal(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_DecryptInit", [](std::uint32_t s) { return C_DecryptInit(s, g_aesKey); }},
    {"C_Decrypt", [](std::uint32_t s) { g_length = 512; return C_Decrypt(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_DecryptUpdate", [](std::uint32_t s) { g_length = 512; return C_DecryptUpdate(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_DecryptFinal", [](std::uint32_t s) { g_length = 512; return C_DecryptFinal(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_DigestInit", [](std::uint32_t s) { return C_DigestInit(s); }},
    {"C_Digest", [](std::uint32_t s) { g_length = 512; return C_Digest(s, g_buffer, 32, g_buffer, &g_length); }},
    {"C_DigestUpdate", [](std::uint32_t s) { return C_DigestUpdate(s, g_buffer, 32); }},
    {"C_DigestFinal", [](std::uint32_t s) { g_length = 512; return C_DigestFinal(s, g_buffer, &g_length); }},
    {"C_SignInit", [](std::uint32_t s) { return C_SignInit(s, g_aesKey); }},
    {"C_SignUpdate", [](std::uint32_t s) { return C_SignUpdate(s, g_buffer, 32); }},
    {"C_VerifyInit", [](std::uint32_t s) { return C_VerifyInit(s, g_aesKey); }},
    {"C_VerifyUpdate", [](std::uint32_t s) { return C_VerifyUpdate(s, g_buffer, 32); }},
};

// Brings a fresh session to a state through calls that succeed.
void reach(std::uint32_t s, int state)
{
    const std::pair<int, std::vector<int>> paths[] = {
        {0, {}}, {1, {8}}, {2, {0}}, {3, {4}}, {4, {12}}, {5, {14}}, {6, {8, 10}}, {7, {0, 2}}, {8, {4, 6}},
        {9, {12, 13}}, {10, {14, 15}}, {11, {8, 9}}, {12, {0, 1}}, {13, {4, 5}}};
    for (const auto& [target, steps] : paths) {
        if (target == state) {
            for (int step : steps)
                ASSERT_EQ(kCalls[step].call(s), CRAL_OK) << kCalls[step].name << " reaching state " << state;
        }
    }
}

} // namespace

// Every operation call from every state a session reaches: the code the call answers (its state rule)
// and the state the session is in afterwards.
TEST_F(Layer, EveryCallFromEveryState)
{
    // AES-128 CBC without padding: 32 bytes are two whole blocks
    const std::uint32_t keySession = open();
    g_aesKey = importSecret(keySession, Bytes(16, 0x42));
    // the answer of each call (rows) from states 0 .. 13 (columns); 0 for success
    const std::uint32_t A = CRAL_OPERATION_ACTIVE, N = CRAL_OPERATION_NOT_INITIALIZED;
    const std::uint32_t table[16][14] = {
        //      0  1  2  3  4  5  6  7  8  9 10 11 12 13
        /* EI */ {0, A, A, A, A, A, A, A, A, A, A, 0, 0, 0},
        /* E  */ {N, N, 0, N, N, N, N, N, N, N, N, N, N, N},
        /* EU */ {N, N, 0, N, N, N, N, 0, N, N, N, N, N, N},
        /* EF */ {N, N, N, N, N, N, N, 0, N, N, N, N, N, N},
        /* DI */ {0, A, A, A, A, A, A, A, A, A, A, 0, 0, 0},
        /* D  */ {N, N, N, 0, N, N, N, N, N, N, N, N, N, N},
        /* DU */ {N, N, N, 0, N, N, N, N, 0, N, N, N, N, N},
        /* DF */ {N, N, N, N, N, N, N, N, 0, N, N, N, N, N},
        /* GI */ {0, A, A, A, A, A, A, A, A, A, A, 0, 0, 0},
        /* G  */ {N, 0, N, N, N, N, N, N, N, N, N, N, N, N},
        /* GU */ {N, 0, N, N, N, N, 0, N, N, N, N, N, N, N},
        /* GF */ {N, N, N, N, N, N, 0, N, N, N, N, N, N, N},
        /* SI */ {0, A, A, A, A, A, A, A, A, A, A, 0, 0, 0},
        /* SU */ {N, N, N, N, 0, N, N, N, N, 0, N, N, N, N},
        /* VI */ {0, A, A, A, A, A, A, A, A, A, A, 0, 0, 0},
        /* VU */ {N, N, N, N, N, 0, N, N, N, N, 0, N, N, N},
    };
    // the state after a success
    const int after[16] = {2, 12, 7, 12, 3, 13, 8, 13, 1, 11, 6, 11, 4, 9, 5, 10};
    for (int c = 0; c < 16; ++c)
        for (int state = 0; state < 14; ++state) {
            const std::uint32_t s = open();
            reach(s, state);
            EXPECT_EQ(kCalls[c].call(s), table[c][state]) << kCalls[c].name << " from state " << state;
            // a refused call leaves the operation as it was: the way on from there still works
            if (table[c][state] == CRAL_OK && (after[c] == 2 || after[c] == 7)) {
                g_length = 512;
                EXPECT_EQ(C_EncryptUpdate(s, g_buffer, 32, g_buffer, &g_length), CRAL_OK) << kCalls[c].name;
            }
            C_CloseSession(s);
        }
    // argument errors in each call's check order
    const std::uint32_t s = open();
    std::uint32_t n = 0;
    EXPECT_EQ(C_Encrypt(s, g_buffer, 32, g_buffer, nullptr), N) << "the state is checked before the arguments";
    EXPECT_EQ(C_EncryptUpdate(s, nullptr, 32, g_buffer, &n), CRAL_INVALID_PARAMETER) << "arguments first";
    EXPECT_EQ(C_EncryptUpdate(99, nullptr, 32, g_buffer, &n), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_Encrypt(99, g_buffer, 32, g_buffer, &n), CRAL_SESSION_HANDLE_INVALID);
    ASSERT_EQ(C_DecryptInit(s, g_aesKey), CRAL_OK);
    n = 512;
    EXPECT_EQ(C_Decrypt(s, g_buffer, 15, g_buffer, &n), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_Decrypt(s, g_buffer, 32, g_buffer, &n), N) << "a failed one-shot call ends the operation";
    EXPECT_EQ(C_DigestFinal(s, nullptr, &n), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_SignUpdate(s, nullptr, 0), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_Verify(s, g_buffer, 32, nullptr, 0), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_Finalize(), CRAL_OK);
    for (const CallCase& c : kCalls)
        EXPECT_EQ(c.call(s), CRAL_NOT_INITIALIZED) << c.name;
    ASSERT_EQ(C_Initialize(), CRAL_OK);
}

TEST_F(Layer, UnknownKeysKeepTheState)
{
    const std::uint32_t s = open();
    testing::internal::CaptureStdout();
    EXPECT_EQ(C_EncryptInit(s, 12345), CRAL_KMM_INVALID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key ID or Algorithm Invaild \n");
    std::uint32_t n = 64;
    EXPECT_EQ(C_Encrypt(s, g_buffer, 32, g_buffer, &n), CRAL_OPERATION_NOT_INITIALIZED) << "still idle";
    ASSERT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_ASYMMETRIC), CRAL_OK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(C_EncryptInit(s, 12345), CRAL_KMM_INVALID);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key ID Invaild \n");
    // a secret key read under the kind of another algorithm
    const std::uint32_t aes = importSecret(s, Bytes(16, 1));
    ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_SYMMETRIC, CRAL_ALG_DES, CRAL_MODE_CBC, 0, CRAL_KEY_64, 2), CRAL_OK);
    testing::internal::CaptureStdout();
    EXPECT_EQ(C_EncryptInit(s, aes), CRAL_KMM_INVALID);
    testing::internal::GetCapturedStdout();
}

TEST_F(Layer, DesTdesAndRc4EncryptLikeLibcrypto)
{
    const std::uint32_t s = open();
    struct Row {
        std::uint32_t algorithm, code;
        std::size_t keyBytes;
        const char* evp;
        bool block;
    };
    const Row rows[] = {{CRAL_ALG_DES, CRAL_KEY_64, 8, "DES-CBC", true},
                        {CRAL_ALG_TDES, CRAL_KEY_192, 24, "DES-EDE3-CBC", true},
                        {CRAL_ALG_RC4, CRAL_KEY_128, 16, "RC4", false}};
    oracle::Source src(55);
    for (const Row& r : rows) {
        ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_SYMMETRIC, r.algorithm, CRAL_MODE_CBC, CRAL_PAD_PKCS7, r.code, 2), CRAL_OK);
        const Bytes key = src.bytes(r.keyBytes), plain = src.bytes(77);
        const std::uint32_t k = importSecret(s, key);
        const Bytes iv(CRAL_FIXED_IV, CRAL_FIXED_IV + 8);
        const Bytes expected = oracle::evpCrypt(oracle::evpCipher(r.evp), key, r.block ? iv : Bytes{}, plain, true, true);
        const Bytes ours = encrypt(s, k, plain);
        EXPECT_EQ(oracle::hex(ours), oracle::hex(expected)) << r.evp;
        EXPECT_EQ(decrypt(s, k, ours), plain) << r.evp;
    }
}

TEST_F(Layer, AriaTextReadsNoByteBeyondTheCallersInput)
{
    const std::uint32_t s = open();
    ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_SYMMETRIC, CRAL_ALG_ARIA, CRAL_MODE_ECB, 0, CRAL_KEY_128, CRAL_ENGINE_ARIA), CRAL_OK);
    const std::uint32_t k = importSecret(s, Bytes(16, 9));
    // a text of 20 bytes in an allocation of exactly 20: encrypted with its terminating zero in 2 blocks
    std::unique_ptr<std::uint8_t[]> text(new std::uint8_t[20]);
    std::memset(text.get(), 'a', 20);
    Bytes out(64);
    std::uint32_t n = 64;
    ASSERT_EQ(C_EncryptInit(s, k), CRAL_OK);
    ASSERT_EQ(C_Encrypt(s, text.get(), 20, out.data(), &n), CRAL_OK);
    EXPECT_EQ(n, 32u);
    out.resize(n);
    Bytes back(64);
    std::uint32_t m = 64;
    ASSERT_EQ(C_DecryptInit(s, k), CRAL_OK);
    ASSERT_EQ(C_Decrypt(s, out.data(), 32, back.data(), &m), CRAL_OK);
    EXPECT_EQ(m, 20u) << "the text up to its terminating zero";
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 20), Bytes(20, 'a'));
}

namespace {

// libcrypto's key from a public-key blob of ours: RSA (n, e) or an EC point.
EVP_PKEY* evpFromBlob(const Bytes& blob, bool rsa)
{
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    BIGNUM *n = nullptr, *e = nullptr;
    Bytes point{0x04};
    if (rsa) {
        n = BN_bin2bn(blob.data() + 1044, int(u32be(blob, 1040)), nullptr);
        e = BN_bin2bn(blob.data() + 528, int(u32be(blob, 524)), nullptr);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
    } else {
        point.insert(point.end(), blob.begin() + 92, blob.begin() + 112);
        point.insert(point.end(), blob.begin() + 168, blob.begin() + 188);
        OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "secp160r1", 0);
        OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    }
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, rsa ? "RSA" : "EC", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(ctx);
    EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
    return key;
}

// A blob of libcrypto's public key: RSA (e, n) or an EC point.
Bytes blobFromEvp(EVP_PKEY* key, bool rsa)
{
    if (!rsa)
        return blobOf(key);
    Bytes blob(CRAL_RSA_BLOB_SIZE, 0);
    BIGNUM *n = nullptr, *e = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e);
    const int nl = BN_num_bytes(n), el = BN_num_bytes(e);
    blob[527] = std::uint8_t(el);
    BN_bn2bin(e, blob.data() + 528);
    blob[1042] = std::uint8_t(nl >> 8);
    blob[1043] = std::uint8_t(nl);
    BN_bn2bin(n, blob.data() + 1044);
    BN_free(n);
    BN_free(e);
    return blob;
}

// libcrypto's SHA-1 signature of a message (PSS with a 20-byte salt for RSA; r and s as DER for
// ECDSA), or whether it verifies one.
Bytes evpSignMessage(EVP_PKEY* key, bool rsa, const Bytes& msg)
{
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_DigestSignInit(md, &pctx, EVP_sha1(), nullptr, key);
    if (rsa) {
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
        EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 20);
    }
    std::size_t len = 0;
    EVP_DigestSign(md, nullptr, &len, msg.data(), msg.size());
    Bytes sig(len);
    EVP_DigestSign(md, sig.data(), &len, msg.data(), msg.size());
    sig.resize(len);
    EVP_MD_CTX_free(md);
    return sig;
}

bool evpVerifyMessage(EVP_PKEY* key, bool rsa, const Bytes& msg, const Bytes& sig)
{
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    EVP_DigestVerifyInit(md, &pctx, EVP_sha1(), nullptr, key);
    if (rsa) {
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
        EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 20);
    }
    const bool ok = EVP_DigestVerify(md, sig.data(), sig.size(), msg.data(), msg.size()) == 1;
    EVP_MD_CTX_free(md);
    ERR_clear_error();
    return ok;
}

} // namespace

TEST_F(Layer, RsaPssAndEcdsaSignaturesAgreeWithLibcrypto)
{
    oracle::loadProviders();
    for (bool rsa : {true, false}) {
        SCOPED_TRACE(rsa ? "RSA" : "ECDSA");
        const std::uint32_t s = open();
        if (!rsa) {
            for (std::uint32_t use : {CRAL_USE_ASYMMETRIC, CRAL_USE_SIGN, CRAL_USE_VERIFY})
                ASSERT_EQ(C_ChangeCryptoMapping(s, use, CRAL_ALG_ECDSA, 0, 0, CRAL_KEY_160, 2), CRAL_OK);
        }
        std::uint32_t pair = 0;
        ASSERT_EQ(C_GenerateKeyPair(s, &pair), CRAL_OK);
        Bytes blob(CRAL_RSA_BLOB_SIZE);
        std::uint32_t n = CRAL_RSA_BLOB_SIZE;
        ASSERT_EQ(C_WrapKey(s, 0, pair, blob.data(), &n), CRAL_OK);
        blob.resize(n);
        EVP_PKEY* ourPublic = evpFromBlob(blob, rsa);
        ASSERT_NE(ourPublic, nullptr);
        const Bytes msg = oracle::Source(56).bytes(300);
        Bytes sig(512);
        std::uint32_t sl = 512;
        ASSERT_EQ(C_SignInit(s, pair), CRAL_OK);
        ASSERT_EQ(C_Sign(s, msg.data(), 300, sig.data(), &sl), CRAL_OK);
        sig.resize(sl);
        EXPECT_TRUE(evpVerifyMessage(ourPublic, rsa, msg, rsa ? sig : oracle::derFromRs(sig))) << "libcrypto verifies ours";
        ASSERT_EQ(C_VerifyInit(s, pair), CRAL_OK);
        EXPECT_EQ(C_Verify(s, msg.data(), 300, sig.data(), sl), CRAL_OK);
        // libcrypto's signature, its public key imported
        EVP_PKEY* theirs = rsa ? EVP_RSA_gen(1024) : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp160r1");
        const Bytes theirBlob = blobFromEvp(theirs, rsa);
        ASSERT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_ASYMMETRIC), CRAL_OK);
        std::uint32_t imported = 0;
        ASSERT_EQ(C_UnwrapKey(s, 0, theirBlob.data(), std::uint32_t(theirBlob.size()), &imported), CRAL_OK);
        Bytes theirSig = evpSignMessage(theirs, rsa, msg);
        if (!rsa)
            theirSig = oracle::rsFromDer(theirSig);
        ASSERT_EQ(C_VerifyInit(s, imported), CRAL_OK);
        EXPECT_EQ(C_VerifyUpdate(s, msg.data(), 100), CRAL_OK);
        EXPECT_EQ(C_VerifyUpdate(s, msg.data() + 100, 200), CRAL_OK);
        EXPECT_EQ(C_VerifyFinal(s, theirSig.data(), std::uint32_t(theirSig.size())), CRAL_OK) << "we verify libcrypto's";
        theirSig[5] ^= 1;
        testing::internal::CaptureStdout();
        ASSERT_EQ(C_VerifyInit(s, imported), CRAL_OK);
        EXPECT_EQ(C_Verify(s, msg.data(), 300, theirSig.data(), std::uint32_t(theirSig.size())), CRAL_FUNCTION_FAILED);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(rsa ? "ZANTOR RSA Verify fail!! check error code[" : "ZANTOR ECDSA Verify fail!! check error code[-3011]"),
                  std::string::npos)
            << printed;
        EVP_PKEY_free(theirs);
        EVP_PKEY_free(ourPublic);
        if (!rsa) {
            ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_DIGEST, CRAL_ALG_MD5, 0, 0, 0, 2), CRAL_OK);
            EXPECT_EQ(C_SignInit(s, pair), CRAL_ALGORITHM_INVALID) << "ECDSA with MD5";
        }
    }
}

TEST_F(Layer, GeneratorCallsAndTheirConstruction)
{
    Bytes seed(17, 1);
    EXPECT_EQ(C_SeedRandom(seed.data(), 17), CRAL_FUNCTION_FAILED);
    EXPECT_EQ(C_SeedRandom(seed.data(), 0), CRAL_INVALID_PARAMETER);
    EXPECT_EQ(C_GenerateRandom(nullptr, 4), CRAL_INVALID_PARAMETER);
    // with K and DT fixed, two runs after the same seed give the same bytes, which are the
    // construction redone with libcrypto's AES
    const Bytes k = oracle::unhex("2b7e151628aed2a6abf7158809cf4f3c"), dt = oracle::unhex("000102030405060708090a0b0c0d0e0f");
    const Bytes entry(16, 0);
    zantor::rbg_fix_for_tests(k.data(), dt.data(), entry.data());
    const Bytes v = oracle::unhex("00112233445566778899aabbccddeeff");
    Bytes a(20), b(20);
    ASSERT_EQ(C_SeedRandom(v.data(), 16), CRAL_OK);
    ASSERT_EQ(C_GenerateRandom(a.data(), 20), CRAL_OK);
    ASSERT_EQ(C_SeedRandom(v.data(), 16), CRAL_OK);
    ASSERT_EQ(C_GenerateRandom(b.data(), 20), CRAL_OK);
    EXPECT_EQ(a, b);
    const EVP_CIPHER* aes = oracle::evpCipher("AES-128-ECB");
    const Bytes i = oracle::evpCrypt(aes, k, {}, dt, true, false);
    Bytes t(16);
    for (int n = 0; n < 16; ++n)
        t[n] = i[n] ^ v[n];
    const Bytes r = oracle::evpCrypt(aes, k, {}, t, true, false);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 16), r) << "the first block's bytes are R";
    zantor::rbg_fix_for_tests(nullptr, nullptr, nullptr);
    ASSERT_EQ(C_SeedRandom(v.data(), 16), CRAL_OK);
    ASSERT_EQ(C_GenerateRandom(b.data(), 20), CRAL_OK);
    EXPECT_NE(a, b) << "the process's own K and live DT";
}

TEST_F(Layer, RsaEncryptionAndDigestsThroughTheOperationCalls)
{
    oracle::loadProviders();
    const std::uint32_t s = open();
    std::uint32_t pair = 0;
    ASSERT_EQ(C_GenerateKeyPair(s, &pair), CRAL_OK);
    ASSERT_EQ(C_ChangeEncryptType(s, CRAL_ENCRYPT_ASYMMETRIC), CRAL_OK);
    const Bytes msg = oracle::Source(57).bytes(60);
    Bytes ct(128);
    std::uint32_t n = 128;
    ASSERT_EQ(C_EncryptInit(s, pair), CRAL_OK);
    ASSERT_EQ(C_Encrypt(s, msg.data(), 60, ct.data(), &n), CRAL_OK);
    ct.resize(n);
    Bytes blob(CRAL_RSA_BLOB_SIZE);
    std::uint32_t bl = CRAL_RSA_BLOB_SIZE;
    ASSERT_EQ(C_WrapKey(s, 0, pair, blob.data(), &bl), CRAL_OK);
    Bytes back(128);
    std::uint32_t m = 128;
    ASSERT_EQ(C_DecryptInit(s, pair), CRAL_OK);
    ASSERT_EQ(C_Decrypt(s, ct.data(), n, back.data(), &m), CRAL_OK);
    back.resize(m);
    EXPECT_EQ(back, msg);
    // a public key alone cannot decrypt
    std::uint32_t pub = 0;
    ASSERT_EQ(C_UnwrapKey(s, 0, blob.data(), bl, &pub), CRAL_OK);
    m = 128;
    ASSERT_EQ(C_DecryptInit(s, pub), CRAL_OK);
    EXPECT_EQ(C_Decrypt(s, ct.data(), n, back.data(), &m), CRAL_FUNCTION_FAILED);
    // digests: SHA-1 by default, MD5 by the digest word, one-shot and in parts
    for (auto [algorithm, name] : {std::pair{CRAL_ALG_SHA1, "SHA1"}, std::pair{CRAL_ALG_MD5, "MD5"}}) {
        ASSERT_EQ(C_ChangeCryptoMapping(s, CRAL_USE_DIGEST, algorithm, 0, 0, 0, 2), CRAL_OK);
        const Bytes expected = oracle::evpDigest(name, msg);
        Bytes out(20);
        std::uint32_t len = 20;
        ASSERT_EQ(C_DigestInit(s), CRAL_OK);
        ASSERT_EQ(C_Digest(s, msg.data(), 60, out.data(), &len), CRAL_OK);
        out.resize(len);
        EXPECT_EQ(out, expected) << name;
        len = 20;
        ASSERT_EQ(C_DigestInit(s), CRAL_OK);
        ASSERT_EQ(C_DigestUpdate(s, msg.data(), 25), CRAL_OK);
        ASSERT_EQ(C_DigestUpdate(s, msg.data() + 25, 35), CRAL_OK);
        ASSERT_EQ(C_DigestFinal(s, out.data(), &len), CRAL_OK);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expected) << name;
    }
}
