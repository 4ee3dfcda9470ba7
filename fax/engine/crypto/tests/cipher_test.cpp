// Seeded differential tests against libcrypto: digests over every length up to a few blocks and past
// a 32-bit bit count, the block ciphers in their five modes with the four padding rules and updates
// cut at random, RC4, HMAC and CMAC, key wrap and ARIA.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "oracle.h"

#include "zantor/aes_wrap.h"
#include "zantor/aria.h"
#include "zantor/sha256.h"
#include "zantor/sha512.h"

#include <gtest/gtest.h>
#include <openssl/cmac.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>

using namespace zantor;
using oracle::Bytes;

namespace {

// Feeds `in` to a container in random pieces through cipher_update, then cipher_final with the
// piece given as `last` (null: nothing); returns what both wrote, with `uncounted` bytes more after
// what final reported (an unpadded last block is written but reported as 0).
Bytes runPieces(zantor::ZantorContainer* c, const Bytes& in, oracle::Source& src, const Bytes* last,
                std::size_t uncounted = 0)
{
    Bytes out(in.size() + 64);
    std::size_t pos = 0, written = 0;
    while (pos < in.size()) {
        const std::size_t piece = 1 + src.below(in.size() - pos);
        std::uint32_t n = 0;
        EXPECT_EQ(c->cipher_update(c, in.data() + pos, std::uint32_t(piece), out.data() + written, &n), 0);
        pos += piece;
        written += n;
    }
    std::uint32_t n = 0;
    const int rc = last ? c->cipher_final(c, last->data(), std::uint32_t(last->size()), out.data() + written, &n)
                        : c->cipher_final(c, nullptr, 0, out.data() + written, &n);
    EXPECT_EQ(rc, 0);
    out.resize(written + n + uncounted);
    return out;
}

// The plaintext with a padding rule applied by hand.
Bytes padded(const Bytes& in, std::uint32_t padding, std::size_t b)
{
    Bytes out = in;
    if (padding == ZT_PAD_NONE)
        return out;
    const std::size_t k = in.size() % b;
    const std::uint8_t v = padding == ZT_PAD_PKCS7 ? std::uint8_t(b - k) : padding == ZT_PAD_MINUS_ONE ? std::uint8_t(b - k - 1) : 0;
    out.insert(out.end(), b - k, v);
    return out;
}

struct BlockCipher {
    std::uint32_t id;
    std::size_t keyBytes;
    const char* evp[4]; // ECB, CBC, CFB, OFB; CTR from ECB
};

const BlockCipher kCiphers[] = {
    {ZT_ALG_AES128, 16, {"AES-128-ECB", "AES-128-CBC", "AES-128-CFB", "AES-128-OFB"}},
    {ZT_ALG_AES192, 24, {"AES-192-ECB", "AES-192-CBC", "AES-192-CFB", "AES-192-OFB"}},
    {ZT_ALG_AES256, 32, {"AES-256-ECB", "AES-256-CBC", "AES-256-CFB", "AES-256-OFB"}},
    {ZT_ALG_DES, 8, {"DES-ECB", "DES-CBC", "DES-CFB", "DES-OFB"}},
    {ZT_ALG_TDES, 16, {"DES-EDE-ECB", "DES-EDE-CBC", "DES-EDE-CFB", "DES-EDE-OFB"}},
    {ZT_ALG_TDES, 24, {"DES-EDE3-ECB", "DES-EDE3-CBC", "DES-EDE3-CFB", "DES-EDE3-OFB"}},
};

// CTR as the containers define it, built from EVP's ECB: the counter in the last four bytes of the
// block (starting from the IV's for AES, from 0 for DES and TDES), wrapping without a carry.
Bytes ctrByEcb(const BlockCipher& c, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    const std::size_t b = c.id == ZT_ALG_DES || c.id == ZT_ALG_TDES ? 8 : 16;
    Bytes block(iv.begin(), iv.begin() + b), stream;
    std::uint32_t counter = b == 16 ? (std::uint32_t(iv[12]) << 24 | std::uint32_t(iv[13]) << 16 | std::uint32_t(iv[14]) << 8 | iv[15]) : 0;
    while (stream.size() < in.size()) {
        for (int i = 0; i < 4; ++i)
            block[b - 4 + i] = std::uint8_t(counter >> (24 - 8 * i));
        ++counter;
        const Bytes ks = oracle::evpCrypt(oracle::evpCipher(c.evp[0]), key, {}, block, true, false);
        stream.insert(stream.end(), ks.begin(), ks.end());
    }
    Bytes out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] ^ stream[i];
    return out;
}

} // namespace

TEST(Differential, DigestsEqualLibcryptoForEveryLengthAndCut)
{
    oracle::eachCodePath([&] {
        const std::pair<std::uint32_t, const char*> digests[] = {
            {ZT_ALG_MD5, "MD5"}, {ZT_ALG_SHA1, "SHA1"}, {ZT_ALG_SHA256, "SHA256"}, {ZT_ALG_SHA384, "SHA384"}, {ZT_ALG_SHA512, "SHA512"}};
        oracle::Source src(1);
        for (auto [id, name] : digests) {
            auto c = oracle::make(id);
            for (std::size_t len = 0; len <= 300; ++len) {
                const Bytes in = src.bytes(len);
                Bytes out(64);
                ASSERT_EQ(c->hash_init(c.get()), 0);
                for (std::size_t pos = 0; pos < len;) {
                    const std::size_t piece = 1 + src.below(len - pos);
                    ASSERT_EQ(c->hash_update(c.get(), in.data() + pos, std::uint32_t(piece)), 0);
                    pos += piece;
                }
                ASSERT_EQ(c->hash_final(c.get(), out.data()), 0);
                const Bytes expected = oracle::evpDigest(name, in);
                out.resize(expected.size());
                ASSERT_EQ(oracle::hex(out), oracle::hex(expected)) << name << " of " << len << " bytes";
            }
        }
    });
}

// A message of 2^29 bytes and more has a bit count above 32 bits: the last block carries the whole
// count. Both sides start from the same state after 2^29 + 64 bytes and finish the same tail.
TEST(Differential, Sha2CountsLengthsBeyondThirtyTwoBits)
{
    oracle::eachCodePath([&] {
        const std::uint64_t done = (std::uint64_t(1) << 29) + 128;
        const Bytes tail = oracle::Source(2).bytes(77);
        {
            Sha256Context ours;
            sha256_start(&ours);
            ours.compressed = done;
            SHA256_CTX theirs;
            SHA256_Init(&theirs);
            theirs.Nl = std::uint32_t(done << 3);
            theirs.Nh = std::uint32_t(done >> 29);
            sha256_feed(&ours, tail.data(), tail.size());
            SHA256_Update(&theirs, tail.data(), tail.size());
            std::uint8_t a[32], b[32];
            sha256_finish(&ours, a);
            SHA256_Final(b, &theirs);
            EXPECT_EQ(oracle::hex(a, 32), oracle::hex(b, 32));
        }
        {
            Sha512Context ours;
            sha512_start(&ours);
            ours.compressed = done;
            SHA512_CTX theirs;
            SHA512_Init(&theirs);
            theirs.Nl = done << 3;
            theirs.Nh = done >> 61;
            sha512_feed(&ours, tail.data(), tail.size());
            SHA512_Update(&theirs, tail.data(), tail.size());
            std::uint8_t a[64], b[64];
            sha512_finish(&ours, a);
            SHA512_Final(b, &theirs);
            EXPECT_EQ(oracle::hex(a, 64), oracle::hex(b, 64));
        }
    });
}

TEST(Differential, BlockCiphersInEveryModeAndPaddingEqualLibcrypto)
{
    oracle::eachCodePath([&] {
        const std::uint32_t modes[5] = {ZT_MODE_ECB_ENC, ZT_MODE_CBC_ENC, ZT_MODE_CFB_ENC, ZT_MODE_OFB_ENC, ZT_MODE_CTR_ENC};
        const std::uint32_t paddings[4] = {ZT_PAD_PKCS7, ZT_PAD_MINUS_ONE, ZT_PAD_ZERO, ZT_PAD_NONE};
        oracle::Source src(3);
        for (const BlockCipher& cipher : kCiphers) {
            const std::size_t b = cipher.id == ZT_ALG_DES || cipher.id == ZT_ALG_TDES ? 8 : 16;
            for (int m = 0; m < 5; ++m)
                for (std::uint32_t padding : paddings)
                    for (int round = 0; round < 12; ++round) {
                        SCOPED_TRACE(testing::Message() << cipher.evp[0] << " mode " << modes[m] << " padding " << padding);
                        const Bytes key = src.bytes(cipher.keyBytes), iv = src.bytes(16);
                        std::size_t len = src.below(6 * b);
                        if (padding == ZT_PAD_NONE)
                            len -= len % b;
                        Bytes plain = src.bytes(len);
                        if (padding == ZT_PAD_ZERO && !plain.empty())
                            plain.back() |= 1; // zero padding removes trailing zero bytes
                        const Bytes full = padded(plain, padding, b);
                        Bytes expected;
                        if (m == 4)
                            expected = ctrByEcb(cipher, key, iv, full);
                        else if (padding == ZT_PAD_PKCS7 && m < 2)
                            expected = oracle::evpCrypt(oracle::evpCipher(cipher.evp[m]), key, m ? iv : Bytes{}, plain, true, true);
                        else
                            expected = oracle::evpCrypt(oracle::evpCipher(cipher.evp[m]), key, m ? Bytes(iv.begin(), iv.begin() + b) : Bytes{}, full, true, false);

                        auto enc = oracle::make(cipher.id);
                        ASSERT_EQ(enc->cipher_set_key(enc.get(), modes[m], padding, key.data(), std::uint32_t(key.size()), iv.data()), 0);
                        const Bytes ours = runPieces(enc.get(), plain, src, nullptr);
                        ASSERT_EQ(oracle::hex(ours), oracle::hex(expected)) << "encrypting " << len << " bytes";

                        // decrypting: all but the last block through updates, the last block to final
                        auto dec = oracle::make(cipher.id);
                        ASSERT_EQ(dec->cipher_set_key(dec.get(), modes[m] + 10, padding, key.data(), std::uint32_t(key.size()), iv.data()), 0);
                        if (expected.empty())
                            continue;
                        const Bytes head(expected.begin(), expected.end() - std::ptrdiff_t(b));
                        const Bytes last(expected.end() - std::ptrdiff_t(b), expected.end());
                        const Bytes back = runPieces(dec.get(), head, src, &last, padding == ZT_PAD_NONE ? b : 0);
                        ASSERT_EQ(oracle::hex(back), oracle::hex(plain)) << "decrypting " << expected.size() << " bytes";
                    }
        }
    });
}

// CBC over runs of up to 40 blocks in one update (the runs the kernels take eight blocks at a time,
// with every tail), in a buffer of its own and in place.
TEST(Differential, AesCbcLongRunsEqualLibcryptoInPlaceAndApart)
{
    oracle::eachCodePath([&] {
        oracle::Source src(11);
        for (int c = 0; c < 3; ++c) {
            const BlockCipher& cipher = kCiphers[c];
            for (std::size_t blocks = 1; blocks <= 40; ++blocks)
                for (bool inPlace : {false, true}) {
                    SCOPED_TRACE(testing::Message() << cipher.evp[1] << ", " << blocks << " blocks"
                                                    << (inPlace ? " in place" : ""));
                    const Bytes key = src.bytes(cipher.keyBytes), iv = src.bytes(16), plain = src.bytes(16 * blocks);
                    const Bytes expected =
                        oracle::evpCrypt(oracle::evpCipher(cipher.evp[1]), key, iv, plain, true, false);
                    for (bool decrypt : {false, true}) {
                        const Bytes& in = decrypt ? expected : plain;
                        Bytes buffer = in, apart(in.size());
                        std::uint8_t* out = inPlace ? buffer.data() : apart.data();
                        auto ctx = oracle::make(cipher.id);
                        ASSERT_EQ(ctx->cipher_set_key(ctx.get(), decrypt ? ZT_MODE_CBC_DEC : ZT_MODE_CBC_ENC, ZT_PAD_NONE,
                                                      key.data(), std::uint32_t(key.size()), iv.data()),
                                  0);
                        std::uint32_t n = 0;
                        ASSERT_EQ(ctx->cipher_update(ctx.get(), buffer.data(), std::uint32_t(buffer.size()), out, &n), 0);
                        ASSERT_EQ(n, in.size());
                        EXPECT_EQ(oracle::hex(out, n), oracle::hex(decrypt ? plain : expected))
                            << (decrypt ? "decrypting" : "encrypting");
                    }
                }
        }
    });
}

TEST(Differential, CtrCounterWrapsInItsLastFourBytesWithoutCarry)
{
    const Bytes key = oracle::Source(4).bytes(16);
    Bytes iv(16, 0x5a);
    iv[11] = 0x77;
    iv[12] = iv[13] = iv[14] = 0xff;
    iv[15] = 0xfe;
    auto c = oracle::make(ZT_ALG_AES128);
    ASSERT_EQ(c->cipher_set_key(c.get(), ZT_MODE_CTR_ENC, ZT_PAD_NONE, key.data(), 16, iv.data()), 0);
    Bytes zeros(64), out(64);
    ASSERT_EQ(c->cipher_update(c.get(), zeros.data(), 64, out.data(), nullptr), 0);
    const std::uint32_t counters[4] = {0xfffffffe, 0xffffffff, 0, 1};
    for (int i = 0; i < 4; ++i) {
        Bytes block = iv;
        for (int k = 0; k < 4; ++k)
            block[12 + k] = std::uint8_t(counters[i] >> (24 - 8 * k));
        EXPECT_EQ(block[11], 0x77);
        const Bytes expected = oracle::evpCrypt(oracle::evpCipher("AES-128-ECB"), key, {}, block, true, false);
        EXPECT_EQ(oracle::hex(out.data() + 16 * i, 16), oracle::hex(expected)) << "block " << i;
    }
}

TEST(Differential, Rc4KeysOfOneToThirtyTwoBytes)
{
    oracle::Source src(5);
    for (std::size_t keyLen = 1; keyLen <= 32; ++keyLen)
        for (int round = 0; round < 4; ++round) {
            const Bytes key = src.bytes(keyLen), in = src.bytes(1 + src.below(300));
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            ASSERT_TRUE(EVP_CipherInit_ex(ctx, oracle::evpCipher("RC4"), nullptr, nullptr, nullptr, 1));
            ASSERT_TRUE(EVP_CIPHER_CTX_set_key_length(ctx, int(keyLen)));
            ASSERT_TRUE(EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), nullptr, 1));
            Bytes expected(in.size());
            int n = 0;
            EVP_CipherUpdate(ctx, expected.data(), &n, in.data(), int(in.size()));
            EVP_CIPHER_CTX_free(ctx);

            auto c = oracle::make(ZT_ALG_RC4);
            ASSERT_EQ(c->cipher_set_key(c.get(), 0, 0, key.data(), std::uint32_t(keyLen), nullptr), 0);
            Bytes out(in.size());
            const std::size_t cut = src.below(in.size());
            std::uint32_t len = 0;
            ASSERT_EQ(c->cipher_update(c.get(), in.data(), std::uint32_t(cut), out.data(), &len), 0);
            EXPECT_EQ(len, cut);
            ASSERT_EQ(c->cipher_update(c.get(), in.data() + cut, std::uint32_t(in.size() - cut), out.data() + cut, &len), 0);
            ASSERT_EQ(oracle::hex(out), oracle::hex(expected)) << "key of " << keyLen << " bytes";
        }
}

TEST(Differential, HmacOverTheFiveDigestsAndCmac)
{
    const std::pair<std::uint32_t, const EVP_MD*> hmacs[] = {{ZT_ALG_HMAC_MD5, EVP_md5()},
                                                             {ZT_ALG_HMAC_SHA1, EVP_sha1()},
                                                             {ZT_ALG_HMAC_SHA256, EVP_sha256()},
                                                             {ZT_ALG_HMAC_SHA384, EVP_sha384()},
                                                             {ZT_ALG_HMAC_SHA512, EVP_sha512()}};
    oracle::Source src(6);
    const std::size_t keyLengths[] = {0, 1, 20, 63, 64, 65, 127, 128, 129, 200};
    for (auto [id, md] : hmacs)
        for (std::size_t keyLen : keyLengths)
            for (int round = 0; round < 5; ++round) {
                const Bytes key = src.bytes(keyLen), data = src.bytes(src.below(400));
                std::uint8_t expected[64], ours[64];
                unsigned n = 0;
                HMAC(md, key.data(), int(key.size()), data.data(), data.size(), expected, &n);
                auto c = oracle::make(id);
                std::uint32_t len = 0;
                const std::uint8_t none = 0; // an empty key is still a key
                ASSERT_EQ(c->mac_init(c.get(), keyLen ? key.data() : &none, std::uint32_t(keyLen)), 0);
                const std::size_t cut = src.below(data.size() + 1);
                ASSERT_EQ(c->mac_update(c.get(), data.data(), std::uint32_t(cut)), 0);
                ASSERT_EQ(c->mac_update(c.get(), data.data() + cut, std::uint32_t(data.size() - cut)), 0);
                ASSERT_EQ(c->mac_final(c.get(), ours, &len), 0);
                ASSERT_EQ(len, n);
                ASSERT_EQ(oracle::hex(ours, len), oracle::hex(expected, n)) << id << " key " << keyLen;
            }
    for (int round = 0; round < 200; ++round) {
        const Bytes key = src.bytes(16), data = src.bytes(src.below(100));
        std::uint8_t expected[16], ours[16];
        std::size_t n = 0;
        CMAC_CTX* cm = CMAC_CTX_new();
        CMAC_Init(cm, key.data(), 16, EVP_aes_128_cbc(), nullptr);
        CMAC_Update(cm, data.data(), data.size());
        CMAC_Final(cm, expected, &n);
        CMAC_CTX_free(cm);
        auto c = oracle::make(ZT_ALG_CMAC);
        ASSERT_EQ(c->mac_init(c.get(), key.data(), 16), 0);
        for (std::size_t pos = 0; pos < data.size();) {
            const std::size_t piece = 1 + src.below(data.size() - pos);
            ASSERT_EQ(c->mac_update(c.get(), data.data() + pos, std::uint32_t(piece)), 0);
            pos += piece;
        }
        std::uint32_t len = 0;
        ASSERT_EQ(c->mac_final(c.get(), ours, &len), 0);
        ASSERT_EQ(oracle::hex(ours, len), oracle::hex(expected, n)) << data.size() << " bytes";
    }
}

TEST(Differential, KeyWrapEqualsLibcryptoUpToLongRecords)
{
    oracle::Source src(7);
    const char* names[3] = {"AES-128-WRAP", "AES-192-WRAP", "AES-256-WRAP"};
    const std::size_t lengths[] = {8, 16, 24, 40, 336, 344, 352, 512};
    for (int k = 0; k < 3; ++k)
        for (std::size_t len : lengths) {
            const Bytes kek = src.bytes(16 + 8 * std::size_t(k)), key = src.bytes(len);
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
            ASSERT_TRUE(EVP_EncryptInit_ex(ctx, oracle::evpCipher(names[k]), nullptr, kek.data(), nullptr));
            Bytes expected(len + 8);
            int n = 0;
            const int ok = EVP_EncryptUpdate(ctx, expected.data(), &n, key.data(), int(len));
            EVP_CIPHER_CTX_free(ctx);
            if (len == 8) { // libcrypto refuses a single semiblock; the wrap here takes it
                EXPECT_FALSE(ok);
                continue;
            }
            ASSERT_TRUE(ok);
            AesKeySchedule ks;
            ASSERT_EQ(aes_expand_encrypt_key(kek.data(), int(kek.size() * 8), &ks), 0);
            Bytes ours(len + 8), back(len);
            ASSERT_EQ(aes_key_wrap(&ks, nullptr, ours.data(), key.data(), unsigned(len)), int(len + 8));
            ASSERT_EQ(oracle::hex(ours), oracle::hex(expected)) << len << " bytes under " << names[k];
            ASSERT_EQ(aes_expand_decrypt_key(kek.data(), int(kek.size() * 8), &ks), 0);
            ASSERT_EQ(aes_key_unwrap(&ks, nullptr, back.data(), ours.data(), unsigned(len + 8)), int(len));
            ASSERT_EQ(back, key);
        }
}

TEST(KeyWrap, WrongKeyGivesZeroAndFillsTheOutputWithCC)
{
    const Bytes kek = oracle::unhex("000102030405060708090a0b0c0d0e0f"), other = oracle::unhex("0f0e0d0c0b0a09080706050403020100");
    const Bytes key(16, 0x42);
    AesKeySchedule ks;
    aes_expand_encrypt_key(kek.data(), 128, &ks);
    Bytes wrapped(24), back(16, 0);
    ASSERT_EQ(aes_key_wrap(&ks, nullptr, wrapped.data(), key.data(), 16), 24);
    aes_expand_decrypt_key(other.data(), 128, &ks);
    EXPECT_EQ(aes_key_unwrap(&ks, nullptr, back.data(), wrapped.data(), 24), 0);
    EXPECT_EQ(back, Bytes(16, 0xcc));
    // lengths and key sizes refused
    EXPECT_EQ(aes_expand_encrypt_key(kek.data(), 100, &ks), -2);
    EXPECT_EQ(aes_expand_encrypt_key(nullptr, 128, &ks), -1);
    EXPECT_EQ(aes_key_wrap(&ks, nullptr, wrapped.data(), key.data(), 12), -1);
    EXPECT_EQ(aes_key_unwrap(&ks, nullptr, back.data(), wrapped.data(), 8), -1);
    EXPECT_EQ(aes_key_wrap_check(kek.data(), 128, nullptr, nullptr, key.data(), 16), 1);
}

TEST(Differential, AriaEcbEqualsLibcrypto)
{
    oracle::Source src(8);
    const std::pair<int, const char*> sizes[] = {{128, "ARIA-128-ECB"}, {192, "ARIA-192-ECB"}, {256, "ARIA-256-ECB"}};
    for (auto [bits, name] : sizes)
        for (int round = 0; round < 100; ++round) {
            const Bytes key = src.bytes(std::size_t(bits / 8)), block = src.bytes(16);
            const Bytes expected = oracle::evpCrypt(oracle::evpCipher(name), key, {}, block, true, false);
            std::uint8_t enc[ARIA_SCHEDULE_BYTES] = {}, dec[ARIA_SCHEDULE_BYTES] = {}, out[16], back[16];
            const int rounds = aria_expand_encrypt_key(key.data(), bits, enc);
            aria_expand_decrypt_key(key.data(), bits, dec);
            aria_crypt_block(block.data(), rounds, enc, out);
            ASSERT_EQ(oracle::hex(out, 16), oracle::hex(expected)) << name;
            aria_crypt_block(out, rounds, dec, back);
            ASSERT_EQ(oracle::hex(back, 16), oracle::hex(block));
        }
}
