// The MAC containers: HMAC (RFC 2104) over the five digests (1032-1036) and AES-CMAC with a 128-bit
// key (1031, NIST SP 800-38B).
#include "zantor/block_modes.h"
#include "zantor/codes.h"
#include "zantor/container_family.h"
#include "zantor/digest_kernel.h"

#include <cstring>

namespace zantor {

namespace {

struct HmacState {
    std::uint32_t id;
    std::uint32_t blockSize;
    std::uint8_t* keyBlock; // allocated by mac_init, freed by mac_final
    void* inner;            // the inner digest's context, the same lifetime
};

struct CmacState {
    std::uint8_t chain[16];
    std::uint8_t pending[16];
    std::uint32_t fill;
    std::uint8_t k1[16];
    std::uint8_t k2[16];
    BlockSchedule schedule;
};

// The digest kernel of an HMAC identifier.
const DigestKernel* hmacKernel(std::uint32_t id)
{
    return digest_kernel(id - 1032 + 1021);
}

// Frees the per-message allocations.
void hmacRelease(HmacState* st)
{
    if (st->keyBlock) {
        ZTWipe(st->keyBlock, st->blockSize);
        ZTFree(st->keyBlock);
        st->keyBlock = nullptr;
    }
    if (st->inner) {
        ZTWipe(st->inner, hmacKernel(st->id)->contextSize);
        ZTFree(st->inner);
        st->inner = nullptr;
    }
}

int hmacInit(ZantorContainer* c, const std::uint8_t* key, std::uint32_t keyLength)
{
    HmacState* st = container_context<HmacState>(c);
    if (!st || !key)
        return ZT_ERR_NULL;
    const DigestKernel* k = hmacKernel(st->id);
    hmacRelease(st);
    st->keyBlock = static_cast<std::uint8_t*>(ZTMalloc(st->blockSize));
    st->inner = ZTMalloc(k->contextSize);
    if (!st->keyBlock || !st->inner) {
        hmacRelease(st);
        return ZT_ERR_MEMORY;
    }
    if (keyLength > st->blockSize) {
        k->start(st->inner);
        k->feed(st->inner, key, keyLength);
        k->finish(st->inner, st->keyBlock);
    } else {
        std::memcpy(st->keyBlock, key, keyLength);
    }
    std::uint8_t pad[128];
    for (std::uint32_t i = 0; i < st->blockSize; ++i)
        pad[i] = st->keyBlock[i] ^ 0x36;
    k->start(st->inner);
    k->feed(st->inner, pad, st->blockSize);
    ZTWipe(pad, sizeof(pad));
    return ZT_OK;
}

int hmacUpdate(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length)
{
    if (length == 0)
        return ZT_OK;
    HmacState* st = container_context<HmacState>(c);
    if (!st || !data || !st->inner)
        return ZT_ERR_NULL;
    hmacKernel(st->id)->feed(st->inner, data, length);
    return ZT_OK;
}

int hmacFinal(ZantorContainer* c, std::uint8_t* out, std::uint32_t* outLength)
{
    HmacState* st = container_context<HmacState>(c);
    if (!st || !out || !st->inner || !st->keyBlock)
        return ZT_ERR_NULL;
    const DigestKernel* k = hmacKernel(st->id);
    std::uint8_t innerDigest[64], pad[128];
    k->finish(st->inner, innerDigest);
    for (std::uint32_t i = 0; i < st->blockSize; ++i)
        pad[i] = st->keyBlock[i] ^ 0x5c;
    k->start(st->inner);
    k->feed(st->inner, pad, st->blockSize);
    k->feed(st->inner, innerDigest, k->digestSize);
    k->finish(st->inner, out);
    if (outLength)
        *outLength = std::uint32_t(k->digestSize);
    ZTWipe(pad, sizeof(pad));
    ZTWipe(innerDigest, sizeof(innerDigest));
    hmacRelease(st);
    return ZT_OK;
}

int hmacCompute(ZantorContainer* c, const std::uint8_t* key, std::uint32_t keyLength, const std::uint8_t* data,
                std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength)
{
    if (!container_context<HmacState>(c) || !key || !out)
        return ZT_ERR_NULL;
    int rc = hmacInit(c, key, keyLength);
    if (rc == ZT_OK)
        rc = hmacUpdate(c, data, length);
    if (rc == ZT_OK)
        rc = hmacFinal(c, out, outLength);
    return rc;
}

// Doubling in GF(2^128): shift left one bit, 0x87 into the last byte when a bit falls out.
void doubleBlock(std::uint8_t* out, const std::uint8_t* in)
{
    const std::uint8_t carry = in[0] >> 7;
    for (int i = 0; i < 15; ++i)
        out[i] = std::uint8_t((in[i] << 1) | (in[i + 1] >> 7));
    out[15] = std::uint8_t(in[15] << 1) ^ (carry ? 0x87 : 0);
}

int cmacInit(ZantorContainer* c, const std::uint8_t* key, std::uint32_t keyLength)
{
    CmacState* st = container_context<CmacState>(c);
    if (!st || !key)
        return ZT_ERR_NULL;
    if (keyLength != 16)
        return ZT_ERR_RANGE;
    std::memset(st->chain, 0, 16);
    st->fill = 0;
    aes_core_expand_encrypt(st->schedule.aes, key, 16);
    std::uint8_t l[16] = {};
    block_ecb_encrypt(ZT_AES128, l, l, &st->schedule);
    doubleBlock(st->k1, l);
    doubleBlock(st->k2, st->k1);
    ZTWipe(l, sizeof(l));
    return ZT_OK;
}

int cmacUpdate(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length)
{
    if (length == 0)
        return ZT_OK;
    CmacState* st = container_context<CmacState>(c);
    if (!st || !data)
        return ZT_ERR_NULL;
    if (st->fill + length <= 16) {
        std::memcpy(st->pending + st->fill, data, length);
        st->fill += length;
        return ZT_OK;
    }
    const std::uint32_t take = 16 - st->fill;
    std::memcpy(st->pending + st->fill, data, take);
    block_cbc_encrypt(ZT_AES128, st->chain, st->pending, &st->schedule, st->chain);
    data += take;
    length -= take;
    while (length > 16) {
        block_cbc_encrypt(ZT_AES128, st->chain, data, &st->schedule, st->chain);
        data += 16;
        length -= 16;
    }
    std::memcpy(st->pending, data, length);
    st->fill = length;
    return ZT_OK;
}

int cmacFinal(ZantorContainer* c, std::uint8_t* out, std::uint32_t* outLength)
{
    CmacState* st = container_context<CmacState>(c);
    if (!st || !out)
        return ZT_ERR_NULL;
    std::uint8_t last[16];
    if (st->fill == 16) {
        for (int i = 0; i < 16; ++i)
            last[i] = st->pending[i] ^ st->k1[i];
    } else {
        std::memset(last, 0, 16);
        std::memcpy(last, st->pending, st->fill);
        last[st->fill] = 0x80;
        for (int i = 0; i < 16; ++i)
            last[i] ^= st->k2[i];
    }
    block_cbc_encrypt(ZT_AES128, st->chain, last, &st->schedule, st->chain);
    std::memcpy(out, st->chain, 16);
    if (outLength)
        *outLength = 16;
    return ZT_OK;
}

int cmacCompute(ZantorContainer* c, const std::uint8_t* key, std::uint32_t keyLength, const std::uint8_t* data,
                std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength)
{
    if (!container_context<CmacState>(c) || !key || !out)
        return ZT_ERR_NULL;
    int rc = cmacInit(c, key, keyLength);
    if (rc == ZT_OK)
        rc = cmacUpdate(c, data, length);
    if (rc == ZT_OK)
        rc = cmacFinal(c, out, outLength);
    return rc;
}

} // namespace

const ContainerFamily kMacFamily = {
    [](std::uint32_t id) { return id >= ZT_ALG_CMAC && id <= ZT_ALG_HMAC_SHA512; },
    [](std::uint32_t id) -> void* {
        if (id == ZT_ALG_CMAC)
            return ZTMalloc(sizeof(CmacState));
        HmacState* st = static_cast<HmacState*>(ZTMalloc(sizeof(HmacState)));
        if (st) {
            st->id = id;
            st->blockSize = std::uint32_t(hmacKernel(id)->blockSize);
        }
        return st;
    },
    [](std::uint32_t id, void* ctx) {
        if (id == ZT_ALG_CMAC) {
            ZTWipe(ctx, sizeof(CmacState));
        } else {
            hmacRelease(static_cast<HmacState*>(ctx));
        }
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        const bool cmac = c->algorithm == ZT_ALG_CMAC;
        c->mac_init = cmac ? cmacInit : hmacInit;
        c->mac_update = cmac ? cmacUpdate : hmacUpdate;
        c->mac_final = cmac ? cmacFinal : hmacFinal;
        c->mac_compute = cmac ? cmacCompute : hmacCompute;
    },
};

} // namespace zantor
