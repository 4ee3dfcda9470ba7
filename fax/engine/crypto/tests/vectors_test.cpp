// The algorithms reproduce the published test vectors listed in fixtures/vectors.txt, each line
// naming its source.
#include "oracle.h"

#include "zantor/aes_wrap.h"
#include "zantor/aria.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace zantor;
using oracle::Bytes;

namespace {

struct Vector {
    std::string kind, source;
    Bytes key, iv, input, output;
    std::string text; // the line, for failure messages
};

std::vector<Vector> readVectors()
{
    std::ifstream in(FAXCRYPTO_FIXTURES "/vectors.txt");
    std::vector<Vector> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind, source, key, iv, input, output;
        fields >> kind >> source >> key >> iv >> input >> output;
        out.push_back({kind, source, oracle::unhex(key), oracle::unhex(iv), oracle::unhex(input),
                       oracle::unhex(output), line});
    }
    return out;
}

const std::map<std::string, std::uint32_t> kDigests = {
    {"md5", ZT_ALG_MD5}, {"sha1", ZT_ALG_SHA1}, {"sha256", ZT_ALG_SHA256}, {"sha384", ZT_ALG_SHA384}, {"sha512", ZT_ALG_SHA512}};
const std::map<std::string, std::uint32_t> kMacs = {{"cmac", ZT_ALG_CMAC},
                                                    {"hmac-md5", ZT_ALG_HMAC_MD5},
                                                    {"hmac-sha1", ZT_ALG_HMAC_SHA1},
                                                    {"hmac-sha256", ZT_ALG_HMAC_SHA256},
                                                    {"hmac-sha384", ZT_ALG_HMAC_SHA384},
                                                    {"hmac-sha512", ZT_ALG_HMAC_SHA512}};

// The digest one-shot, and fed one byte at a time.
void checkDigest(const Vector& v, std::uint32_t id)
{
    auto c = oracle::make(id);
    Bytes out(v.output.size());
    ASSERT_EQ(c->hash_digest(c.get(), v.input.data(), std::uint32_t(v.input.size()), out.data()), 0);
    EXPECT_EQ(oracle::hex(out), oracle::hex(v.output)) << v.text;
    ASSERT_EQ(c->hash_init(c.get()), 0);
    for (std::uint8_t b : v.input)
        ASSERT_EQ(c->hash_update(c.get(), &b, 1), 0);
    ASSERT_EQ(c->hash_final(c.get(), out.data()), 0);
    EXPECT_EQ(oracle::hex(out), oracle::hex(v.output)) << v.text << " (byte by byte)";
}

void checkMac(const Vector& v, std::uint32_t id)
{
    auto c = oracle::make(id);
    Bytes out(64);
    std::uint32_t len = 0;
    ASSERT_EQ(c->mac_init(c.get(), v.key.data(), std::uint32_t(v.key.size())), 0);
    ASSERT_EQ(c->mac_update(c.get(), v.input.data(), std::uint32_t(v.input.size())), 0);
    ASSERT_EQ(c->mac_final(c.get(), out.data(), &len), 0);
    out.resize(len);
    EXPECT_EQ(oracle::hex(out), oracle::hex(v.output)) << v.text;
}

// One block in ECB without padding through the cipher container of the key's size.
void checkBlock(const Vector& v)
{
    std::uint32_t id = v.kind == "des" ? ZT_ALG_DES : v.kind == "tdes" ? ZT_ALG_TDES
                       : v.key.size() == 16 ? ZT_ALG_AES128 : v.key.size() == 24 ? ZT_ALG_AES192 : ZT_ALG_AES256;
    auto c = oracle::make(id);
    Bytes out(v.input.size()), back(v.input.size());
    std::uint32_t len = 0;
    ASSERT_EQ(c->cipher_set_key(c.get(), ZT_MODE_ECB_ENC, ZT_PAD_NONE, v.key.data(), std::uint32_t(v.key.size()), nullptr), 0);
    ASSERT_EQ(c->cipher_update(c.get(), v.input.data(), std::uint32_t(v.input.size()), out.data(), &len), 0);
    EXPECT_EQ(oracle::hex(out), oracle::hex(v.output)) << v.text;
    ASSERT_EQ(c->cipher_set_key(c.get(), ZT_MODE_ECB_DEC, ZT_PAD_NONE, v.key.data(), std::uint32_t(v.key.size()), nullptr), 0);
    ASSERT_EQ(c->cipher_update(c.get(), out.data(), std::uint32_t(out.size()), back.data(), &len), 0);
    EXPECT_EQ(oracle::hex(back), oracle::hex(v.input)) << v.text << " (decrypted)";
}

void checkKeyWrap(const Vector& v)
{
    AesKeySchedule ks;
    const int bits = int(v.key.size() * 8);
    ASSERT_EQ(aes_expand_encrypt_key(v.key.data(), bits, &ks), 0);
    Bytes wrapped(v.input.size() + 8), back(v.input.size());
    ASSERT_EQ(aes_key_wrap(&ks, nullptr, wrapped.data(), v.input.data(), unsigned(v.input.size())),
              int(v.input.size() + 8));
    EXPECT_EQ(oracle::hex(wrapped), oracle::hex(v.output)) << v.text;
    ASSERT_EQ(aes_expand_decrypt_key(v.key.data(), bits, &ks), 0);
    ASSERT_EQ(aes_key_unwrap(&ks, nullptr, back.data(), wrapped.data(), unsigned(wrapped.size())), int(back.size()));
    EXPECT_EQ(oracle::hex(back), oracle::hex(v.input)) << v.text << " (unwrapped)";
}

void checkAria(const Vector& v)
{
    std::uint8_t enc[ARIA_SCHEDULE_BYTES] = {}, dec[ARIA_SCHEDULE_BYTES] = {};
    const int bits = int(v.key.size() * 8);
    const int rounds = aria_expand_encrypt_key(v.key.data(), bits, enc);
    ASSERT_EQ(rounds, (bits + 256) / 32);
    ASSERT_EQ(aria_expand_decrypt_key(v.key.data(), bits, dec), rounds);
    std::uint8_t out[16], back[16];
    aria_crypt_block(v.input.data(), rounds, enc, out);
    EXPECT_EQ(oracle::hex(out, 16), oracle::hex(v.output)) << v.text;
    aria_crypt_block(out, rounds, dec, back);
    EXPECT_EQ(oracle::hex(back, 16), oracle::hex(v.input)) << v.text << " (decrypted)";
}

// Keystream bytes from the given offset: zeros through the container.
void checkRc4(const Vector& v)
{
    auto c = oracle::make(ZT_ALG_RC4);
    const std::size_t offset = v.input[0];
    Bytes zeros(offset + v.output.size()), out(zeros.size());
    ASSERT_EQ(c->cipher_set_key(c.get(), 0, 0, v.key.data(), std::uint32_t(v.key.size()), nullptr), 0);
    ASSERT_EQ(c->cipher_update(c.get(), zeros.data(), std::uint32_t(zeros.size()), out.data(), nullptr), 0);
    EXPECT_EQ(oracle::hex(out.data() + offset, v.output.size()), oracle::hex(v.output)) << v.text;
}

void checkSnow(const Vector& v)
{
    auto c = oracle::make(ZT_ALG_SNOW2);
    Bytes zeros(v.output.size()), out(zeros.size());
    ASSERT_EQ(c->cipher_set_key(c.get(), 0, 0, v.key.data(), std::uint32_t(v.key.size()), v.iv.data()), 0);
    ASSERT_EQ(c->cipher_update(c.get(), zeros.data(), std::uint32_t(zeros.size()), out.data(), nullptr), 0);
    EXPECT_EQ(oracle::hex(out), oracle::hex(v.output)) << v.text;
}

} // namespace

TEST(PublishedVectors, EveryLineOfTheFixtureHolds)
{
    oracle::eachCodePath([&] {
        const auto vectors = readVectors();
        ASSERT_FALSE(vectors.empty());
        for (const Vector& v : vectors) {
            SCOPED_TRACE(v.text);
            if (auto d = kDigests.find(v.kind); d != kDigests.end())
                checkDigest(v, d->second);
            else if (auto m = kMacs.find(v.kind); m != kMacs.end())
                checkMac(v, m->second);
            else if (v.kind == "aes" || v.kind == "des" || v.kind == "tdes")
                checkBlock(v);
            else if (v.kind == "keywrap")
                checkKeyWrap(v);
            else if (v.kind == "aria")
                checkAria(v);
            else if (v.kind == "rc4")
                checkRc4(v);
            else if (v.kind == "snow2")
                checkSnow(v);
            else
                ADD_FAILURE() << "unknown kind " << v.kind;
        }
    });
}

TEST(PublishedVectors, KeyWrapSelfTestPassesAllSixCases)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(aes_key_wrap_selftest(), 6);
    const std::string printed = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += "Key test result 1\n";
    EXPECT_EQ(printed, expected);
}
