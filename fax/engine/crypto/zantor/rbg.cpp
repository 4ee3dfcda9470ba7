// The random-bit generator. For each block of output: I = AES(K, DT); T = I ^ V; R = AES(K, T);
// T ^= R; V = AES(K, T); the block's bytes are the first bytes of R; after the last block V ^= T.
#include "zantor/rbg.h"

#include "zantor/aes_core.h"
#include "zantor/codes.h"
#include "zantor/random_source.h"

#include <atomic>
#include <cstring>
#include <ctime>

namespace zantor {

namespace {

struct Fixed {
    std::uint8_t key[16];
    std::uint8_t dateTime[16];
    std::uint8_t seed[16];
};

std::atomic<const Fixed*> g_fixed{nullptr};
Fixed g_fixedStore;

// The process's generator key, drawn once.
const std::uint8_t* processKey(int* status)
{
    static std::uint8_t key[16];
    static int drawn = crypto_random_bytes(key, sizeof(key));
    *status = drawn;
    return key;
}

// The date-time block: seconds, processor ticks, eight strong random bytes (host byte order words).
int buildDateTime(std::uint8_t* dt)
{
    const std::uint32_t seconds = std::uint32_t(std::time(nullptr));
    const std::uint32_t ticks = std::uint32_t(std::clock());
    std::memcpy(dt, &seconds, 4);
    std::memcpy(dt + 4, &ticks, 4);
    return crypto_random_bytes(dt + 8, 8);
}

} // namespace

// Writes ceil(bits / 8) random bytes and updates the state.
int rbg_generate(std::uint8_t* state, std::uint32_t bits, std::uint8_t* out)
{
    const std::uint32_t n = (bits + 7) / 8;
    if (n == 0)
        return ZT_OK;
    std::memset(out, 0, n);
    std::uint8_t dt[16];
    const std::uint8_t* key;
    if (const Fixed* fixed = g_fixed.load()) {
        key = fixed->key;
        std::memcpy(dt, fixed->dateTime, 16);
    } else {
        int status = ZT_OK;
        key = processKey(&status);
        if (status != ZT_OK || buildDateTime(dt) != ZT_OK)
            return ZT_ERR_ARITH;
    }
    std::uint32_t rk[AES_SCHEDULE_WORDS];
    aes_core_expand_encrypt(rk, key, 16);
    std::uint8_t i[16], t[16], r[16];
    for (std::uint32_t done = 0; done < n; done += 16) {
        aes_core_encrypt(rk, 10, dt, i);
        for (int k = 0; k < 16; ++k)
            t[k] = i[k] ^ state[k];
        aes_core_encrypt(rk, 10, t, r);
        for (int k = 0; k < 16; ++k)
            t[k] ^= r[k];
        aes_core_encrypt(rk, 10, t, state);
        std::memcpy(out + done, r, n - done < 16 ? n - done : 16);
    }
    for (int k = 0; k < 16; ++k)
        state[k] ^= t[k];
    ZTWipe(rk, sizeof(rk));
    ZTWipe(i, sizeof(i));
    ZTWipe(t, sizeof(t));
    ZTWipe(r, sizeof(r));
    return ZT_OK;
}

// The seed of a key, parameter or nonce entry.
int rbg_entry_seed(std::uint8_t* seed)
{
    if (const Fixed* fixed = g_fixed.load()) {
        std::memcpy(seed, fixed->seed, 16);
        return ZT_OK;
    }
    return crypto_random_bytes(seed, 16);
}

// Fixes or frees K, DT and the entry seeds.
void rbg_fix_for_tests(const std::uint8_t* key, const std::uint8_t* dateTime, const std::uint8_t* seed)
{
    if (!key || !dateTime || !seed) {
        g_fixed.store(nullptr);
        return;
    }
    g_fixed.store(nullptr);
    std::memcpy(g_fixedStore.key, key, 16);
    std::memcpy(g_fixedStore.dateTime, dateTime, 16);
    std::memcpy(g_fixedStore.seed, seed, 16);
    g_fixed.store(&g_fixedStore);
}

} // namespace zantor
