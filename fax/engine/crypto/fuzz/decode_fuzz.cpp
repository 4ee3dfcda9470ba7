// Feeds outside bytes to the decoders: PKCS #1 v1.5 and OAEP decryption blocks, PSS and v1.5
// signature checks, and the padding removal of a decrypting cipher container. The first byte picks
// the decoder and the modulus size; the rest is the block.
#include "zantor/bignum.h"
#include "zantor/container.h"
#include "zantor/rsa_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace zantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t pick = data[0];
    const std::uint32_t sizes[4] = {64, 128, 256, 384};
    const std::uint32_t k = sizes[(pick >> 4) & 3];
    ++data;
    --size;
    if ((pick & 7) < 4) {
        BigNum* in = bignum_new(200);
        BigNum* out = bignum_new(200);
        if (size > 4 * 200)
            size = 4 * 200;
        bignum_from_bytes(data, size, in);
        std::uint8_t digest[20] = {};
        std::memcpy(digest, data, size < 20 ? size : 20);
        switch (pick & 3) {
        case 0:
            rsa_pad_pkcs1_encrypt(out, in, ZT_DECODE, k);
            break;
        case 1:
            rsa_pad_oaep(out, in, ZT_DECODE, k);
            break;
        case 2:
            rsa_pad_pss(out, in, digest, 8 * k, ZT_DECODE);
            break;
        default:
            rsa_pad_pkcs1_sign(out, in, digest, ZT_DECODE, k);
            break;
        }
        bignum_free(in);
        bignum_free(out);
        return 0;
    }
    // padding removal: the bytes decrypted under a fixed key, the last block through final
    const std::uint32_t paddings[4] = {ZT_PAD_PKCS7, ZT_PAD_MINUS_ONE, ZT_PAD_ZERO, ZT_PAD_NONE};
    const std::uint32_t id = (pick & 8) ? ZT_ALG_DES : ZT_ALG_AES128;
    const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ZantorContainer* c = create_ZantorContainer(id);
    if (!c)
        return 0;
    c->cipher_set_key(c, ZT_MODE_CBC_DEC, paddings[(pick >> 4) & 3], key, id == ZT_ALG_DES ? 8 : 16, nullptr);
    const std::size_t b = id == ZT_ALG_DES ? 8 : 16;
    std::uint8_t out[4096 + 16];
    if (size > 4096)
        size = 4096;
    std::uint32_t n = 0;
    const std::size_t head = size >= b ? size - b : 0;
    c->cipher_update(c, data, std::uint32_t(head), out, &n);
    std::uint32_t m = 0;
    c->cipher_final(c, data + head, std::uint32_t(size - head), out + n, &m);
    free_ZantorContainer(c);
    return 0;
}
