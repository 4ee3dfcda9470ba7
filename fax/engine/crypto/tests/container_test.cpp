// The container table (identifiers, entries per family, release), the cipher containers' padding,
// key and mode rules, the mode steps, the MAC and stream edge cases, the encodings' shapes, the
// generator against its construction redone with libcrypto's AES, and the small helpers.
#include "oracle.h"

#include "zantor/bignum.h"
#include "zantor/block_modes.h"
#include "zantor/codes.h"
#include "zantor/hexprint.h"
#include "zantor/lcg.h"
#include "zantor/rbg.h"
#include "zantor/rsa_encoding.h"
#include "zantor/sha1.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zantor;
using oracle::Bytes;

namespace {

// Which entries a container has, as a string of the families' letters.
std::string entries(const ZantorContainer* c)
{
    std::string s;
    s += c->rng_seed && c->rng_generate ? "R" : "";
    s += c->hash_init && c->hash_update && c->hash_final && c->hash_digest ? "H" : "";
    s += c->mac_init && c->mac_update && c->mac_final && c->mac_compute ? "M" : "";
    s += c->cipher_set_key && c->cipher_update ? "C" : "";
    s += c->cipher_final ? "F" : "";
    s += c->block_encrypt && c->block_decrypt ? "B" : "";
    s += c->pk_encrypt && c->pk_decrypt ? "P" : "";
    s += c->sign && c->verify ? "S" : "";
    s += c->rsa_generate_keypair && c->rsa_generate_keypair_with_e && c->rsa_set_key ? "K" : "";
    s += c->dsa_generate_params && c->dsa_set_params && c->dsa_generate_keypair && c->dsa_set_key ? "D" : "";
    s += c->ec_set_curve && c->ec_generate_keypair && c->ec_set_key ? "E" : "";
    s += c->dh_generate_keypair && c->dh_compute_key ? "X" : "";
    return s;
}

Bytes crypt(std::uint32_t id, std::uint32_t mode, std::uint32_t padding, const Bytes& key, const Bytes& in,
            const Bytes& iv = Bytes(16, 0))
{
    auto c = oracle::make(id);
    EXPECT_EQ(c->cipher_set_key(c.get(), mode, padding, key.data(), std::uint32_t(key.size()), iv.data()), 0);
    Bytes out(in.size() + 16);
    std::uint32_t a = 0, b = 0;
    EXPECT_EQ(c->cipher_update(c.get(), in.data(), std::uint32_t(in.size()), out.data(), &a), 0);
    EXPECT_EQ(c->cipher_final(c.get(), nullptr, 0, out.data() + a, &b), 0);
    out.resize(a + b);
    return out;
}

} // namespace

TEST(Containers, IdentifiersEntriesAndRelease)
{
    for (std::uint32_t id : {1010u, 1012u, 1044u, 1073u, 0u, 1026u, 1049u, 1052u})
        EXPECT_EQ(create_ZantorContainer(id), nullptr) << id;
    free_ZantorContainer(nullptr);
    const std::pair<std::uint32_t, const char*> table[] = {
        {1011, "R"},      {1021, "H"},      {1022, "H"},      {1023, "H"},      {1024, "H"},   {1025, "H"},
        {1031, "M"},      {1032, "M"},      {1033, "M"},      {1034, "M"},      {1035, "M"},   {1036, "M"},
        {1041, "CFB"},    {1042, "CFB"},    {1043, "CFB"},    {1047, "CFB"},    {1048, "CFB"}, {1045, "C"},
        {1046, "C"},      {1051, "PSK"},    {1054, "PSK"},    {1055, "PSK"},    {1056, "PSK"}, {1057, "PSK"},
        {1061, "SD"},     {1062, "SE"},     {1072, "EX"}};
    for (auto [id, expected] : table) {
        ZantorContainer* c = create_ZantorContainer(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->algorithm, id);
        ASSERT_NE(c->ctx, nullptr);
        EXPECT_NE(*c->ctx, nullptr);
        EXPECT_EQ(entries(c), expected) << id;
        free_ZantorContainer(c); // the context goes with it (leak checking sees the rest)
    }
    auto des = oracle::make(ZT_ALG_DES);
    EXPECT_EQ(des->rsa_set_key, nullptr);
    EXPECT_EQ(des->hash_init, nullptr);
}

TEST(Containers, EntriesAnswerNullPointersAndAMissingContext)
{
    auto sha = oracle::make(ZT_ALG_SHA1);
    std::uint8_t out[20];
    EXPECT_EQ(sha->hash_final(sha.get(), nullptr), ZT_ERR_NULL);
    EXPECT_EQ(sha->hash_init(nullptr), ZT_ERR_NULL);
    void* context = *sha->ctx;
    *sha->ctx = nullptr; // as after a failed context allocation
    EXPECT_EQ(sha->hash_init(sha.get()), ZT_ERR_NULL);
    EXPECT_EQ(sha->hash_digest(sha.get(), out, 1, out), ZT_ERR_NULL);
    *sha->ctx = context;
}

TEST(Containers, HashDigestEqualsInitUpdateFinal)
{
    const Bytes data = oracle::Source(31).bytes(333);
    for (std::uint32_t id = ZT_ALG_MD5; id <= ZT_ALG_SHA512; ++id) {
        auto c = oracle::make(id);
        Bytes one(64), three(64);
        ASSERT_EQ(c->hash_digest(c.get(), data.data(), std::uint32_t(data.size()), one.data()), 0);
        ASSERT_EQ(c->hash_init(c.get()), 0);
        ASSERT_EQ(c->hash_update(c.get(), data.data(), std::uint32_t(data.size())), 0);
        ASSERT_EQ(c->hash_final(c.get(), three.data()), 0);
        EXPECT_EQ(one, three) << id;
    }
}

TEST(Containers, RandomContainerAndGeneratorConstruction)
{
    auto c = oracle::make(ZT_ALG_RNG);
    std::uint8_t seed[16] = {1, 2, 3}, out[4] = {0, 0, 0xee, 0xee};
    EXPECT_EQ(c->rng_seed(c.get(), nullptr), ZT_ERR_NULL);
    ASSERT_EQ(c->rng_seed(c.get(), seed), 0);
    ASSERT_EQ(c->rng_generate(c.get(), 12, out), 0);
    EXPECT_EQ(out[2], 0xee) << "12 bits write 2 bytes";
    EXPECT_NE(std::memcmp(*c->ctx, seed, 16), 0) << "the state moved on";

    // With K, DT and V fixed, the output and new V are the construction redone with AES-128:
    // I = E(DT); T = I ^ V; R = E(T); T ^= R; V = E(T), per block; then V ^= T.
    const Bytes k = oracle::unhex("000102030405060708090a0b0c0d0e0f"), dt = oracle::unhex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    const Bytes entrySeed(16, 0x77);
    rbg_fix_for_tests(k.data(), dt.data(), entrySeed.data());
    Bytes v(16, 0x42), expectedV = v, expected;
    const EVP_CIPHER* aes = oracle::evpCipher("AES-128-ECB");
    Bytes t;
    for (int block = 0; block < 2; ++block) {
        const Bytes i = oracle::evpCrypt(aes, k, {}, dt, true, false);
        t = i;
        for (int n = 0; n < 16; ++n)
            t[n] ^= expectedV[n];
        const Bytes r = oracle::evpCrypt(aes, k, {}, t, true, false);
        for (int n = 0; n < 16; ++n)
            t[n] ^= r[n];
        expectedV = oracle::evpCrypt(aes, k, {}, t, true, false);
        expected.insert(expected.end(), r.begin(), r.begin() + (block ? 4 : 16));
    }
    for (int n = 0; n < 16; ++n)
        expectedV[n] ^= t[n];
    Bytes got(20);
    ASSERT_EQ(rbg_generate(v.data(), 160, got.data()), 0);
    EXPECT_EQ(oracle::hex(got), oracle::hex(expected));
    EXPECT_EQ(oracle::hex(v), oracle::hex(expectedV));
    Bytes again(16);
    ASSERT_EQ(rbg_entry_seed(again.data()), 0);
    EXPECT_EQ(again, entrySeed);
    rbg_fix_for_tests(nullptr, nullptr, nullptr);
    ASSERT_EQ(rbg_entry_seed(again.data()), 0);
    EXPECT_NE(again, entrySeed) << "back to the strong random source";
    Bytes untouched(4, 0x11);
    ASSERT_EQ(rbg_generate(v.data(), 0, untouched.data()), 0);
    EXPECT_EQ(untouched, Bytes(4, 0x11));
}

TEST(CipherContainers, PaddingRulesOnOneBlock)
{
    const Bytes key(16, 0x2b);
    const Bytes sixteen(16, 0x61), fifteen(15, 0x61);
    auto c = oracle::make(ZT_ALG_AES128);
    ASSERT_EQ(c->cipher_set_key(c.get(), ZT_MODE_ECB_ENC, ZT_PAD_PKCS7, key.data(), 16, nullptr), 0);
    Bytes out(48);
    std::uint32_t a = 99, b = 99;
    ASSERT_EQ(c->cipher_update(c.get(), sixteen.data(), 16, out.data(), &a), 0);
    ASSERT_EQ(c->cipher_final(c.get(), nullptr, 0, out.data() + a, &b), 0);
    EXPECT_EQ(a, 16u);
    EXPECT_EQ(b, 16u);
    ASSERT_EQ(c->cipher_set_key(c.get(), ZT_MODE_ECB_ENC, ZT_PAD_PKCS7, key.data(), 16, nullptr), 0);
    ASSERT_EQ(c->cipher_update(c.get(), fifteen.data(), 15, out.data(), &a), 0);
    EXPECT_EQ(a, 0u);
    ASSERT_EQ(c->cipher_final(c.get(), nullptr, 0, out.data(), &b), 0);
    EXPECT_EQ(b, 16u);
    // the padding blocks themselves, read back with no padding
    const std::pair<std::uint32_t, std::uint8_t> rules[] = {{ZT_PAD_PKCS7, 0x10}, {ZT_PAD_MINUS_ONE, 0x0f}, {ZT_PAD_ZERO, 0x00}};
    for (auto [padding, value] : rules) {
        const Bytes ct = crypt(ZT_ALG_AES128, ZT_MODE_ECB_ENC, padding, key, sixteen);
        ASSERT_EQ(ct.size(), 32u);
        const Bytes block = crypt(ZT_ALG_AES128, ZT_MODE_ECB_DEC, ZT_PAD_NONE, key, Bytes(ct.begin() + 16, ct.end()));
        EXPECT_EQ(block, Bytes(16, value)) << padding;
    }
    // zero padding gives back the block only when it did not end in zero bytes
    for (std::uint8_t last : {std::uint8_t(0), std::uint8_t(7)}) {
        Bytes block = sixteen;
        block[15] = last;
        const Bytes ct = crypt(ZT_ALG_AES128, ZT_MODE_ECB_ENC, ZT_PAD_ZERO, key, block);
        auto d = oracle::make(ZT_ALG_AES128);
        ASSERT_EQ(d->cipher_set_key(d.get(), ZT_MODE_ECB_DEC, ZT_PAD_ZERO, key.data(), 16, nullptr), 0);
        Bytes back(16);
        std::uint32_t n = 0;
        ASSERT_EQ(d->cipher_final(d.get(), ct.data(), 16, back.data(), &n), 0);
        EXPECT_EQ(n, last ? 16u : 15u);
    }
}

TEST(CipherContainers, BadPaddingOnDecryptionAnswersRangeError)
{
    const Bytes key(16, 0x01);
    struct Case {
        std::uint32_t padding;
        std::uint8_t last;
    };
    const Case cases[] = {{ZT_PAD_PKCS7, 0}, {ZT_PAD_PKCS7, 17}, {ZT_PAD_MINUS_ONE, 16}};
    for (const Case& k : cases) {
        Bytes block(16, 0x05);
        block[15] = k.last;
        const Bytes ct = crypt(ZT_ALG_AES128, ZT_MODE_ECB_ENC, ZT_PAD_NONE, key, block);
        auto d = oracle::make(ZT_ALG_AES128);
        ASSERT_EQ(d->cipher_set_key(d.get(), ZT_MODE_ECB_DEC, k.padding, key.data(), 16, nullptr), 0);
        Bytes out(16);
        std::uint32_t n = 7;
        EXPECT_EQ(d->cipher_final(d.get(), ct.data(), 16, out.data(), &n), ZT_ERR_RANGE) << k.padding << " " << int(k.last);
        EXPECT_EQ(n, 0u);
    }
    // an encrypting final without padding and bytes still buffered
    auto e = oracle::make(ZT_ALG_AES128);
    ASSERT_EQ(e->cipher_set_key(e.get(), ZT_MODE_CBC_ENC, ZT_PAD_NONE, key.data(), 16, nullptr), 0);
    Bytes out(32);
    std::uint32_t n = 0;
    ASSERT_EQ(e->cipher_update(e.get(), key.data(), 5, out.data(), &n), 0);
    EXPECT_EQ(e->cipher_final(e.get(), nullptr, 0, out.data(), &n), ZT_ERR_RANGE);
}

TEST(CipherContainers, KeyLengthsModesAndTdesDegenerateKeys)
{
    const Bytes k24(24, 0x11), k16(16, 0x22), k7(7, 0x33), k8(8, 0x44);
    const std::tuple<std::uint32_t, const Bytes*, std::uint32_t> refused[] = {
        {ZT_ALG_AES128, &k24, ZT_MODE_ECB_ENC}, {ZT_ALG_AES192, &k16, ZT_MODE_ECB_ENC}, {ZT_ALG_DES, &k7, ZT_MODE_ECB_ENC},
        {ZT_ALG_TDES, &k8, ZT_MODE_ECB_ENC},    {ZT_ALG_AES128, &k16, 1116},            {ZT_ALG_AES128, &k16, 1120}};
    for (auto [id, key, mode] : refused) {
        auto c = oracle::make(id);
        EXPECT_EQ(c->cipher_set_key(c.get(), mode, 0, key->data(), std::uint32_t(key->size()), nullptr), ZT_ERR_RANGE)
            << id << " " << key->size() << " " << mode;
    }
    auto c = oracle::make(ZT_ALG_AES128);
    EXPECT_EQ(c->cipher_set_key(c.get(), ZT_MODE_ECB_ENC, 1205, k16.data(), 16, nullptr), ZT_ERR_RANGE);
    EXPECT_EQ(c->cipher_set_key(c.get(), ZT_MODE_ECB_ENC, 0, nullptr, 16, nullptr), ZT_ERR_NULL);

    const Bytes plain = oracle::Source(32).bytes(24);
    Bytes twice(k8);
    twice.insert(twice.end(), k8.begin(), k8.end());
    Bytes thrice(twice);
    thrice.insert(thrice.end(), k8.begin(), k8.end());
    const Bytes des = crypt(ZT_ALG_DES, ZT_MODE_CBC_ENC, ZT_PAD_NONE, k8, plain);
    EXPECT_EQ(crypt(ZT_ALG_TDES, ZT_MODE_CBC_ENC, ZT_PAD_NONE, twice, plain), des) << "two-key TDES with K1 = K2";
    EXPECT_EQ(crypt(ZT_ALG_TDES, ZT_MODE_CBC_ENC, ZT_PAD_NONE, thrice, plain), des) << "three-key TDES with equal keys";
}

TEST(CipherContainers, UpdatesOfThreeTenThreeEqualOneOfSixteen)
{
    const std::pair<std::uint32_t, std::size_t> ciphers[] = {{ZT_ALG_DES, 8}, {ZT_ALG_TDES, 24}, {ZT_ALG_AES128, 16}};
    const Bytes data = oracle::Source(33).bytes(16);
    for (auto [id, keyLen] : ciphers) {
        const Bytes key(keyLen, 0x5c);
        const Bytes whole = crypt(id, ZT_MODE_CBC_ENC, ZT_PAD_PKCS7, key, data);
        auto c = oracle::make(id);
        ASSERT_EQ(c->cipher_set_key(c.get(), ZT_MODE_CBC_ENC, ZT_PAD_PKCS7, key.data(), std::uint32_t(keyLen), Bytes(16).data()), 0);
        Bytes out(64);
        std::uint32_t pos = 0, n = 0;
        for (auto [from, len] : {std::pair{0u, 3u}, std::pair{3u, 10u}, std::pair{13u, 3u}}) {
            ASSERT_EQ(c->cipher_update(c.get(), data.data() + from, len, out.data() + pos, &n), 0);
            pos += n;
        }
        ASSERT_EQ(c->cipher_final(c.get(), nullptr, 0, out.data() + pos, &n), 0);
        out.resize(pos + n);
        EXPECT_EQ(out, whole) << id;
    }
}

TEST(CipherContainers, CtrCounterBlocks)
{
    // DES: the first counter block is IV bytes 0-3 and four zero bytes, whatever bytes 4-7 held
    const Bytes key(8, 0x13), iv = oracle::unhex("0102030405060708");
    const Bytes ks = crypt(ZT_ALG_DES, ZT_MODE_CTR_ENC, ZT_PAD_NONE, key, Bytes(8), iv);
    const Bytes first = crypt(ZT_ALG_DES, ZT_MODE_ECB_ENC, ZT_PAD_NONE, key, oracle::unhex("0102030400000000"));
    EXPECT_EQ(ks, first);
    // the mode step sets bytes 12-15 of the counter block
    BlockSchedule sched{};
    aes_core_expand_encrypt(sched.aes, Bytes(16, 1).data(), 16);
    Bytes counter(16, 0xaa), in(16, 0), out(16);
    ASSERT_EQ(block_ctr_crypt(ZT_AES128, out.data(), in.data(), &sched, counter.data(), 1), 0);
    EXPECT_EQ(oracle::hex(counter.data() + 12, 4), "00000001");
    // an identifier not in the table writes nothing
    Bytes chain(16, 0x3c), untouched(16, 0x99);
    EXPECT_EQ(block_cbc_decrypt(1044, untouched.data(), in.data(), &sched, chain.data()), ZT_ERR_RANGE);
    EXPECT_EQ(block_ctr_crypt(1044, untouched.data(), in.data(), &sched, chain.data(), 5), ZT_ERR_RANGE);
    EXPECT_EQ(untouched, Bytes(16, 0x99));
    EXPECT_EQ(chain, Bytes(16, 0x3c));
}

TEST(CipherContainers, StreamCipherAndMacEdgeCases)
{
    auto snow = oracle::make(ZT_ALG_SNOW2);
    const Bytes key(16, 1), iv(16, 2), six(6, 0);
    Bytes out(16);
    ASSERT_EQ(snow->cipher_set_key(snow.get(), 0, 0, key.data(), 16, iv.data()), 0);
    EXPECT_EQ(snow->cipher_update(snow.get(), six.data(), 6, out.data(), nullptr), ZT_ERR_RANGE);
    EXPECT_EQ(snow->cipher_set_key(snow.get(), 0, 0, key.data(), 24, iv.data()), ZT_ERR_RANGE);
    EXPECT_EQ(snow->cipher_set_key(snow.get(), 0, 0, key.data(), 16, nullptr), ZT_ERR_NULL);
    auto rc4 = oracle::make(ZT_ALG_RC4);
    const Bytes long33(33, 7);
    EXPECT_EQ(rc4->cipher_set_key(rc4.get(), 0, 0, long33.data(), 33, nullptr), ZT_ERR_RANGE);
    EXPECT_EQ(rc4->cipher_set_key(rc4.get(), 0, 0, long33.data(), 0, nullptr), ZT_ERR_RANGE) << "an empty key";
    auto cmac = oracle::make(ZT_ALG_CMAC);
    EXPECT_EQ(cmac->mac_init(cmac.get(), Bytes(24).data(), 24), ZT_ERR_RANGE);
    EXPECT_EQ(cmac->mac_update(cmac.get(), nullptr, 0), 0);
    auto hmac = oracle::make(ZT_ALG_HMAC_SHA256);
    EXPECT_EQ(hmac->mac_update(hmac.get(), nullptr, 0), 0);
    EXPECT_EQ(hmac->mac_final(hmac.get(), out.data(), nullptr), ZT_ERR_NULL) << "final before init";
    // HMAC-SHA-256 with a 64-byte key uses it as it is; a 65-byte key is replaced by its digest
    const Bytes k64(64, 0x31), k65(65, 0x31), msg(10, 0x20);
    Bytes digest(32), mac1(32), mac2(32);
    std::uint32_t n = 0;
    ASSERT_EQ(hmac->mac_compute(hmac.get(), k65.data(), 65, msg.data(), 10, mac1.data(), &n), 0);
    auto sha = oracle::make(ZT_ALG_SHA256);
    sha->hash_digest(sha.get(), k65.data(), 65, digest.data());
    ASSERT_EQ(hmac->mac_compute(hmac.get(), digest.data(), 32, msg.data(), 10, mac2.data(), &n), 0);
    EXPECT_EQ(mac1, mac2);
    ASSERT_EQ(hmac->mac_compute(hmac.get(), k64.data(), 64, msg.data(), 10, mac1.data(), &n), 0);
    EXPECT_NE(mac1, mac2);
    EXPECT_EQ(n, 32u);
}

TEST(Encodings, ShapesOfTheEncodedBlocks)
{
    // MGF1 of 45 bytes: three SHA-1 blocks, counters 0, 1, 2
    const Bytes seed = oracle::unhex("0102030405");
    Bytes mask(45), expected;
    mgf1_sha1(mask.data(), seed.data(), seed.size(), 45);
    for (std::uint8_t c = 0; c < 3; ++c) {
        Bytes in = seed;
        in.insert(in.end(), {0, 0, 0, c});
        Bytes h(20);
        sha1_digest(in.data(), in.size(), h.data());
        expected.insert(expected.end(), h.begin(), h.end());
    }
    expected.resize(45);
    EXPECT_EQ(mask, expected);
    // PSS for a 1024-bit modulus: 128 bytes ending in BC, first bit 0
    BigNum* em = bignum_new(40);
    const Bytes digest(20, 0x9d);
    ASSERT_EQ(rsa_pad_pss(em, nullptr, digest.data(), 1024, ZT_ENCODE), 0);
    Bytes block(128);
    ASSERT_EQ(bignum_to_bytes(em, 128, block.data()), 0);
    EXPECT_EQ(block[127], 0xbc);
    EXPECT_LT(block[0], 0x80);
    EXPECT_EQ(rsa_pad_pss(nullptr, em, digest.data(), 1024, ZT_DECODE), 0);
    // a v1.5 signature block with a byte of garbage after the digest does not verify
    ASSERT_EQ(rsa_pad_pkcs1_sign(em, nullptr, digest.data(), ZT_ENCODE, 128), 0);
    EXPECT_EQ(rsa_pad_pkcs1_sign(nullptr, em, digest.data(), ZT_DECODE, 128), 0);
    BigNum* longer = bignum_new(40);
    bignum_shift_left(longer, em, 8);
    longer->words[0] |= 0x5a;
    EXPECT_EQ(rsa_pad_pkcs1_sign(nullptr, longer, digest.data(), ZT_DECODE, 128), ZT_ERR_MISMATCH);
    // another operation code does nothing
    EXPECT_EQ(rsa_pad_oaep(nullptr, nullptr, 11113, 128), 0);
    bignum_free(em);
    bignum_free(longer);
}

TEST(Helpers, GeneratorMasksAndPrinting)
{
    lcg_seed(0);
    EXPECT_EQ(lcg_next(), 12345);
    const Bytes data = oracle::unhex("00ff10");
    Bytes a(3), b(3), back(3);
    xor_mask_split(data.data(), a.data(), b.data(), 3);
    xor_bytes(back.data(), a.data(), b.data(), 3);
    EXPECT_EQ(back, data);
    Bytes counting(3);
    fill_counting(counting.data(), 3);
    EXPECT_EQ(counting, oracle::unhex("000102"));
    testing::internal::CaptureStdout();
    print_hex(oracle::unhex("0102030405060708").data(), 8);
    print_hex16(Bytes(16, 0xab).data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "01020304 05060708abababab abababab abababab abababab");
}
