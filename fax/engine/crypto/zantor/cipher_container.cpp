// The cipher containers: AES (1041, 1047, 1048), DES (1042) and TDES (1043) with their modes, padding
// rules and partial-block buffering, the single-block entries with a raw key, and the stream ciphers
// RC4 (1045) and SNOW 2.0 (1046).
#include "zantor/block_modes.h"
#include "zantor/bytes.h"
#include "zantor/codes.h"
#include "zantor/container_family.h"
#include "zantor/rc4.h"
#include "zantor/snow2.h"

#include <cstring>

namespace zantor {

namespace {

struct BlockCipherState {
    std::uint32_t mode;
    std::uint32_t padding;
    std::uint8_t feedback[16]; // the initial vector, then the chaining value
    std::uint8_t buffer[16];   // a partial block
    std::uint32_t fill;
    BlockSchedule schedule;
    std::uint32_t counter;
};

bool isBlockCipher(std::uint32_t id)
{
    return id == ZT_ALG_AES128 || id == ZT_ALG_AES192 || id == ZT_ALG_AES256 || id == ZT_ALG_DES ||
           id == ZT_ALG_TDES;
}

bool isEncryptMode(std::uint32_t mode)
{
    return mode >= ZT_MODE_ECB_ENC && mode <= ZT_MODE_CTR_ENC;
}

bool isDecryptMode(std::uint32_t mode)
{
    return mode >= ZT_MODE_ECB_DEC && mode <= ZT_MODE_CTR_DEC;
}

// Whether a key length fits the container.
bool keyLengthFits(std::uint32_t id, std::uint32_t length)
{
    switch (id) {
    case ZT_ALG_AES128:
        return length == 16;
    case ZT_ALG_AES192:
        return length == 24;
    case ZT_ALG_AES256:
        return length == 32;
    case ZT_ALG_DES:
        return length == 8;
    default:
        return length == 16 || length == 24;
    }
}

// Runs one block through the container's mode.
int processBlock(std::uint32_t id, BlockCipherState* st, std::uint8_t* out, const std::uint8_t* in)
{
    BlockSchedule* ks = &st->schedule;
    switch (st->mode) {
    case ZT_MODE_ECB_ENC:
        return block_ecb_encrypt(id, out, in, ks);
    case ZT_MODE_ECB_DEC:
        return block_ecb_decrypt(id, out, in, ks);
    case ZT_MODE_CBC_ENC:
        return block_cbc_encrypt(id, out, in, ks, st->feedback);
    case ZT_MODE_CBC_DEC:
        return block_cbc_decrypt(id, out, in, ks, st->feedback);
    case ZT_MODE_CFB_ENC:
        return block_cfb_encrypt(id, out, in, ks, st->feedback);
    case ZT_MODE_CFB_DEC:
        return block_cfb_decrypt(id, out, in, ks, st->feedback);
    case ZT_MODE_OFB_ENC:
    case ZT_MODE_OFB_DEC:
        return block_ofb_crypt(id, out, in, ks, st->feedback);
    case ZT_MODE_CTR_ENC:
    case ZT_MODE_CTR_DEC:
        return block_ctr_crypt(id, out, in, ks, st->feedback, st->counter++);
    default:
        return ZT_ERR_RANGE;
    }
}

int blockSetKey(ZantorContainer* c, std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key,
                std::uint32_t keyLength, const std::uint8_t* iv)
{
    BlockCipherState* st = container_context<BlockCipherState>(c);
    if (!st || !key)
        return ZT_ERR_NULL;
    if (!isEncryptMode(mode) && !isDecryptMode(mode))
        return ZT_ERR_RANGE;
    const std::uint32_t id = c->algorithm;
    if (!keyLengthFits(id, keyLength))
        return ZT_ERR_RANGE;
    if (padding != 0 && (padding < ZT_PAD_PKCS7 || padding > ZT_PAD_NONE))
        return ZT_ERR_RANGE;
    st->mode = mode;
    st->padding = padding == 0 ? ZT_PAD_PKCS7 : padding;
    const bool decrypt = mode == ZT_MODE_ECB_DEC || mode == ZT_MODE_CBC_DEC;
    if (id == ZT_ALG_DES)
        des_set_key(&st->schedule.des.k[0], key, decrypt);
    else if (id == ZT_ALG_TDES)
        tdes_set_key(&st->schedule.des, key, int(keyLength), decrypt);
    else if (decrypt)
        aes_core_expand_decrypt(st->schedule.aes, key, int(keyLength));
    else
        aes_core_expand_encrypt(st->schedule.aes, key, int(keyLength));
    const unsigned b = block_size_of(id);
    if (iv)
        std::memcpy(st->feedback, iv, b);
    else
        std::memset(st->feedback, 0, b);
    st->fill = 0;
    st->counter = (b == 16 && iv) ? load32be(iv + 12) : 0;
    return ZT_OK;
}

int blockUpdate(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                std::uint32_t* outLength)
{
    BlockCipherState* st = container_context<BlockCipherState>(c);
    if (!st || (!in && length))
        return ZT_ERR_NULL;
    const std::uint32_t id = c->algorithm, b = block_size_of(id);
    if (outLength)
        *outLength = 0;
    if (st->fill + length < b) {
        if (length)
            std::memcpy(st->buffer + st->fill, in, length);
        st->fill += length;
        return ZT_OK;
    }
    if (!out)
        return ZT_ERR_NULL;
    std::uint32_t written = 0, used = 0;
    if (st->fill) {
        used = b - st->fill;
        std::memcpy(st->buffer + st->fill, in, used);
        if (int rc = processBlock(id, st, out, st->buffer))
            return rc;
        written = b;
        st->fill = 0;
    }
    if (st->mode == ZT_MODE_CBC_ENC || st->mode == ZT_MODE_CBC_DEC) {
        const std::size_t done = block_cbc_run(id, st->mode == ZT_MODE_CBC_DEC, out + written, in + used,
                                               (length - used) / b, &st->schedule, st->feedback);
        used += std::uint32_t(done * b);
        written += std::uint32_t(done * b);
    }
    for (; used + b <= length; used += b, written += b)
        if (int rc = processBlock(id, st, out + written, in + used))
            return rc;
    st->fill = length - used;
    if (st->fill)
        std::memcpy(st->buffer, in + used, st->fill);
    if (outLength)
        *outLength = written;
    return ZT_OK;
}

int blockFinal(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
               std::uint32_t* outLength)
{
    BlockCipherState* st = container_context<BlockCipherState>(c);
    if (!st || !out)
        return ZT_ERR_NULL;
    const std::uint32_t id = c->algorithm, b = block_size_of(id);
    if (isEncryptMode(st->mode)) {
        std::uint32_t written = 0;
        if (in && length)
            if (int rc = blockUpdate(c, in, length, out, &written))
                return rc;
        const std::uint32_t k = st->fill;
        if (st->padding == ZT_PAD_NONE) {
            // Bytes left over cannot be completed without inventing data.
            if (k)
                return ZT_ERR_RANGE;
            if (outLength)
                *outLength = written;
            return ZT_OK;
        }
        const std::uint8_t value = st->padding == ZT_PAD_PKCS7        ? std::uint8_t(b - k)
                                   : st->padding == ZT_PAD_MINUS_ONE ? std::uint8_t(b - k - 1)
                                                                      : 0;
        std::memset(st->buffer + k, value, b - k);
        if (int rc = processBlock(id, st, out + written, st->buffer))
            return rc;
        st->fill = 0;
        if (outLength)
            *outLength = written + b;
        return ZT_OK;
    }
    if (!isDecryptMode(st->mode))
        return ZT_ERR_RANGE;
    if (outLength)
        *outLength = 0;
    if (!in && st->padding == ZT_PAD_NONE)
        return ZT_OK;
    if (st->fill + (in ? length : 0) != b)
        return ZT_ERR_RANGE;
    if (in)
        std::memcpy(st->buffer + st->fill, in, length);
    st->fill = b;
    if (int rc = processBlock(id, st, out, st->buffer))
        return rc;
    std::uint32_t removed = 0;
    const std::uint8_t v = out[b - 1];
    switch (st->padding) {
    case ZT_PAD_PKCS7:
        if (v < 1 || v > b)
            return ZT_ERR_RANGE;
        for (std::uint32_t i = 0; i < v; ++i)
            if (out[b - 1 - i] != v)
                return ZT_ERR_RANGE;
        removed = v;
        break;
    case ZT_PAD_MINUS_ONE:
        if (v > b - 1)
            return ZT_ERR_RANGE;
        for (std::uint32_t i = 0; i <= v; ++i)
            if (out[b - 1 - i] != v)
                return ZT_ERR_RANGE;
        removed = v + 1u;
        break;
    case ZT_PAD_ZERO:
        while (removed < b && out[b - 1 - removed] == 0)
            ++removed;
        break;
    default: // no padding: the block is written, the reported length stays 0
        return ZT_OK;
    }
    if (outLength)
        *outLength = b - removed;
    return ZT_OK;
}

// One block with a schedule built from the raw key for this call only.
template <std::uint32_t Id, bool Decrypt>
int rawBlock(std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* key)
{
    if (!out || !in || !key)
        return ZT_ERR_NULL;
    BlockSchedule ks;
    int rc;
    if constexpr (Id == ZT_ALG_DES) {
        des_set_key(&ks.des.k[0], key, Decrypt);
        rc = block_ecb_encrypt(Id, out, in, &ks);
    } else if constexpr (Id == ZT_ALG_TDES) {
        tdes_set_key(&ks.des, key, 16, Decrypt);
        rc = block_ecb_encrypt(Id, out, in, &ks);
    } else {
        const int bytes = Id == ZT_ALG_AES128 ? 16 : Id == ZT_ALG_AES192 ? 24 : 32;
        if (Decrypt) {
            aes_core_expand_decrypt(ks.aes, key, bytes);
            rc = block_ecb_decrypt(Id, out, in, &ks);
        } else {
            aes_core_expand_encrypt(ks.aes, key, bytes);
            rc = block_ecb_encrypt(Id, out, in, &ks);
        }
    }
    ZTWipe(&ks, sizeof(ks));
    return rc;
}

int rc4SetKey(ZantorContainer* c, std::uint32_t, std::uint32_t, const std::uint8_t* key, std::uint32_t keyLength,
              const std::uint8_t*)
{
    Rc4State* st = container_context<Rc4State>(c);
    if (!st || !key)
        return ZT_ERR_NULL;
    return rc4_set_key(st, key, keyLength);
}

int rc4Update(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
              std::uint32_t* outLength)
{
    Rc4State* st = container_context<Rc4State>(c);
    if (!st || ((!in || !out) && length))
        return ZT_ERR_NULL;
    rc4_crypt(st, in, length, out);
    if (outLength)
        *outLength = length;
    return ZT_OK;
}

int snowSetKey(ZantorContainer* c, std::uint32_t, std::uint32_t, const std::uint8_t* key, std::uint32_t keyLength,
               const std::uint8_t* iv)
{
    Snow2State* st = container_context<Snow2State>(c);
    if (!st || !key || !iv)
        return ZT_ERR_NULL;
    if (keyLength != 16 && keyLength != 32)
        return ZT_ERR_RANGE;
    snow2_set_key_iv(st, key, keyLength, iv);
    return ZT_OK;
}

// XORs a keystream word into four bytes, its most significant byte first.
inline void applyWord(std::uint8_t* out, const std::uint8_t* in, std::uint32_t w)
{
    out[0] = in[0] ^ std::uint8_t(w >> 24);
    out[1] = in[1] ^ std::uint8_t(w >> 16);
    out[2] = in[2] ^ std::uint8_t(w >> 8);
    out[3] = in[3] ^ std::uint8_t(w);
}

int snowUpdate(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
               std::uint32_t* outLength)
{
    Snow2State* st = container_context<Snow2State>(c);
    if (!st || ((!in || !out) && length))
        return ZT_ERR_NULL;
    if (length % 4)
        return ZT_ERR_RANGE;
    std::uint32_t done = 0, ks[16];
    for (; done + 64 <= length; done += 64) {
        snow2_keystream_batch(st, ks);
        for (int i = 0; i < 16; ++i)
            applyWord(out + done + 4 * i, in + done + 4 * i, ks[i]);
    }
    for (; done < length; done += 4) {
        snow2_keystream_word(st, ks);
        applyWord(out + done, in + done, ks[0]);
    }
    if (outLength)
        *outLength = length;
    return ZT_OK;
}

std::size_t contextSize(std::uint32_t id)
{
    if (id == ZT_ALG_RC4)
        return sizeof(Rc4State);
    if (id == ZT_ALG_SNOW2)
        return sizeof(Snow2State);
    return sizeof(BlockCipherState);
}

} // namespace

const ContainerFamily kCipherFamily = {
    [](std::uint32_t id) { return isBlockCipher(id) || id == ZT_ALG_RC4 || id == ZT_ALG_SNOW2; },
    [](std::uint32_t id) { return ZTMalloc(contextSize(id)); },
    [](std::uint32_t id, void* ctx) {
        ZTWipe(ctx, contextSize(id));
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        switch (c->algorithm) {
        case ZT_ALG_RC4:
            c->cipher_set_key = rc4SetKey;
            c->cipher_update = rc4Update;
            return;
        case ZT_ALG_SNOW2:
            c->cipher_set_key = snowSetKey;
            c->cipher_update = snowUpdate;
            return;
        case ZT_ALG_AES128:
            c->block_encrypt = rawBlock<ZT_ALG_AES128, false>;
            c->block_decrypt = rawBlock<ZT_ALG_AES128, true>;
            break;
        case ZT_ALG_AES192:
            c->block_encrypt = rawBlock<ZT_ALG_AES192, false>;
            c->block_decrypt = rawBlock<ZT_ALG_AES192, true>;
            break;
        case ZT_ALG_AES256:
            c->block_encrypt = rawBlock<ZT_ALG_AES256, false>;
            c->block_decrypt = rawBlock<ZT_ALG_AES256, true>;
            break;
        case ZT_ALG_DES:
            c->block_encrypt = rawBlock<ZT_ALG_DES, false>;
            c->block_decrypt = rawBlock<ZT_ALG_DES, true>;
            break;
        default:
            c->block_encrypt = rawBlock<ZT_ALG_TDES, false>;
            c->block_decrypt = rawBlock<ZT_ALG_TDES, true>;
            break;
        }
        c->cipher_set_key = blockSetKey;
        c->cipher_update = blockUpdate;
        c->cipher_final = blockFinal;
    },
};

} // namespace zantor
