// The feedback-mode steps keep their saved input on their own stack: CBC decryption, CFB and CTR on
// two threads at once give what they give one after another.
#include "oracle.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zantor;
using oracle::Bytes;

namespace {

Bytes run(std::uint32_t id, std::uint32_t mode, const Bytes& key, const Bytes& iv, const Bytes& in)
{
    auto c = oracle::make(id);
    EXPECT_EQ(c->cipher_set_key(c.get(), mode, ZT_PAD_NONE, key.data(), std::uint32_t(key.size()), iv.data()), 0);
    Bytes out(in.size());
    std::uint32_t n = 0;
    EXPECT_EQ(c->cipher_update(c.get(), in.data(), std::uint32_t(in.size()), out.data(), &n), 0);
    return out;
}

} // namespace

TEST(Threads, FeedbackModesOnTwoThreadsMatchOneAfterAnother)
{
    oracle::Source src(41);
    const std::uint32_t modes[3] = {ZT_MODE_CBC_DEC, ZT_MODE_CFB_ENC, ZT_MODE_CTR_ENC};
    const std::pair<std::uint32_t, std::size_t> ciphers[2] = {{ZT_ALG_AES256, 32}, {ZT_ALG_TDES, 24}};
    for (std::uint32_t mode : modes)
        for (const auto& cipher : ciphers) {
            const std::uint32_t id = cipher.first;
            const std::size_t keyLen = cipher.second;
            const Bytes k1 = src.bytes(keyLen), k2 = src.bytes(keyLen), iv1 = src.bytes(16), iv2 = src.bytes(16);
            const Bytes in1 = src.bytes(64 * 1024), in2 = src.bytes(64 * 1024);
            const Bytes alone1 = run(id, mode, k1, iv1, in1), alone2 = run(id, mode, k2, iv2, in2);
            Bytes both1, both2;
            std::thread a([&] { both1 = run(id, mode, k1, iv1, in1); });
            std::thread b([&] { both2 = run(id, mode, k2, iv2, in2); });
            a.join();
            b.join();
            EXPECT_EQ(both1, alone1) << "mode " << mode;
            EXPECT_EQ(both2, alone2) << "mode " << mode;
        }
}
