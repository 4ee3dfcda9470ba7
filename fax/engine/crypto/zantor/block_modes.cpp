// The mode steps over the three block ciphers.
#include "zantor/block_modes.h"

#include "zantor/bytes.h"
#include "zantor/codes.h"
#include "zantor/cpu_kernels.h"

#include <cstring>

namespace zantor {

namespace {

// The AES round count of an identifier, 0 for DES and TDES.
int aesRounds(std::uint32_t id)
{
    return id == ZT_AES128 ? 10 : id == ZT_AES192 ? 12 : id == ZT_AES256 ? 14 : 0;
}

// The forward block function (the schedule's own direction for DES and TDES).
void forward(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks)
{
    if (const int rounds = aesRounds(id))
        aes_core_encrypt(ks->aes, rounds, in, out);
    else if (id == ZT_DES)
        des_crypt_block(&ks->des.k[0], in, out);
    else
        tdes_crypt_block(&ks->des, in, out);
}

// The inverse block function: AES decryption; DES and TDES run the schedule they were given.
void inverse(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks)
{
    if (const int rounds = aesRounds(id))
        aes_core_decrypt(ks->aes, rounds, in, out);
    else
        forward(id, out, in, ks);
}

// XORs n bytes of b into a.
inline void xorInto(std::uint8_t* a, const std::uint8_t* b, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        a[i] ^= b[i];
}

} // namespace

// The block size of a cipher identifier, or 0.
unsigned block_size_of(std::uint32_t id)
{
    if (aesRounds(id))
        return 16;
    return id == ZT_DES || id == ZT_TDES ? 8 : 0;
}

// out = E(in).
int block_ecb_encrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks)
{
    if (!block_size_of(id))
        return ZT_ERR_RANGE;
    forward(id, out, in, ks);
    return ZT_OK;
}

// out = D(in).
int block_ecb_decrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks)
{
    if (!block_size_of(id))
        return ZT_ERR_RANGE;
    inverse(id, out, in, ks);
    return ZT_OK;
}

// chain ^= in; out = E(chain); chain = out.
int block_cbc_encrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain)
{
    const unsigned b = block_size_of(id);
    if (!b)
        return ZT_ERR_RANGE;
    xorInto(chain, in, b);
    forward(id, out, chain, ks);
    std::memcpy(chain, out, b);
    return ZT_OK;
}

std::size_t block_cbc_run(std::uint32_t id, bool decrypt, std::uint8_t* out, const std::uint8_t* in,
                          std::size_t blocks, const BlockSchedule* ks, std::uint8_t* chain)
{
    const int rounds = aesRounds(id);
    if (!rounds || !blocks || !cpu_aes_kernels())
        return 0;
    if (decrypt)
        cpu_aes_cbc_decrypt(ks->aes, rounds, in, out, blocks, chain);
    else
        cpu_aes_cbc_encrypt(ks->aes, rounds, in, out, blocks, chain);
    return blocks;
}

// out = D(in) ^ chain; chain = in.
int block_cbc_decrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain)
{
    const unsigned b = block_size_of(id);
    if (!b)
        return ZT_ERR_RANGE;
    std::uint8_t saved[16];
    std::memcpy(saved, in, b);
    inverse(id, out, in, ks);
    xorInto(out, chain, b);
    std::memcpy(chain, saved, b);
    return ZT_OK;
}

// out = E(chain) ^ in; chain = out.
int block_cfb_encrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain)
{
    const unsigned b = block_size_of(id);
    if (!b)
        return ZT_ERR_RANGE;
    std::uint8_t saved[16];
    std::memcpy(saved, in, b);
    forward(id, out, chain, ks);
    xorInto(out, saved, b);
    std::memcpy(chain, out, b);
    return ZT_OK;
}

// out = E(chain) ^ in; chain = in.
int block_cfb_decrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain)
{
    const unsigned b = block_size_of(id);
    if (!b)
        return ZT_ERR_RANGE;
    std::uint8_t saved[16];
    std::memcpy(saved, in, b);
    forward(id, out, chain, ks);
    xorInto(out, saved, b);
    std::memcpy(chain, saved, b);
    return ZT_OK;
}

// chain = E(chain); out = chain ^ in.
int block_ofb_crypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                    std::uint8_t* chain)
{
    const unsigned b = block_size_of(id);
    if (!b)
        return ZT_ERR_RANGE;
    std::uint8_t saved[16];
    std::memcpy(saved, in, b);
    forward(id, chain, chain, ks);
    std::memcpy(out, chain, b);
    xorInto(out, saved, b);
    return ZT_OK;
}

// out = E(counter block with the counter in its last four bytes) ^ in.
int block_ctr_crypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                    std::uint8_t* counterBlock, std::uint32_t counter)
{
    const unsigned b = block_size_of(id);
    if (!b)
        return ZT_ERR_RANGE;
    std::uint8_t saved[16];
    std::memcpy(saved, in, b);
    store32be(counterBlock + b - 4, counter);
    forward(id, out, counterBlock, ks);
    xorInto(out, saved, b);
    return ZT_OK;
}

} // namespace zantor
