#include "common/MD5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string takeText(char* p)
{
    std::unique_ptr<char, decltype(&std::free)> owned(p, &std::free);
    return p ? std::string(p) : std::string("<null>");
}

std::string opensslHex(const std::vector<unsigned char>& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr);
    std::string out;
    char buf[3];
    for (unsigned i = 0; i < len; ++i) {
        snprintf(buf, sizeof buf, "%02x", md[i]);
        out += buf;
    }
    return out;
}

} // namespace

TEST(MD5, Rfc1321Suite)
{
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(takeText(MD5::HexDigest(c.text)), c.hex) << '"' << c.text << '"';
}

TEST(MD5, MatchesOpenSslAtBlockEdgesAndLargeInput)
{
    std::mt19937 rng(1321);
    for (std::size_t size : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1u << 20}) {
        std::vector<unsigned char> data(size);
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        MD5 whole;
        whole.Update(data.data(), data.size());
        whole.Final();
        EXPECT_EQ(takeText(MD5::ToHex(whole.GetDigestBytes())), opensslHex(data)) << size;

        // The same bytes fed in uneven pieces give the same digest.
        MD5 pieces;
        std::size_t pos = 0, step = 1;
        while (pos < data.size()) {
            std::size_t n = std::min(step, data.size() - pos);
            pieces.Update(data.data() + pos, n);
            pos += n;
            step = step * 3 + 1;
        }
        pieces.Final();
        EXPECT_EQ(takeText(MD5::ToHex(pieces.GetDigestBytes())), opensslHex(data)) << size;
    }
}

TEST(MD5, FinalClearsForReuseAfterInit)
{
    MD5 md5;
    md5.Update("abc", 3);
    md5.Final();
    md5.Init();
    md5.Update("a", 1);
    md5.Final();
    EXPECT_EQ(takeText(MD5::ToHex(md5.GetDigestBytes())), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(MD5::HexDigest(nullptr), nullptr);
}
