// The PKCS #1 encodings. Working buffers are one heap block per call, wiped and freed on return.
#include "zantor/rsa_encoding.h"

#include "zantor/bytes.h"
#include "zantor/codes.h"
#include "zantor/random_source.h"
#include "zantor/sha1.h"

#include <cstring>

namespace zantor {

namespace {

constexpr std::size_t kHashLength = 20;

const std::uint8_t kDigestInfo[15] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                      0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};

// SHA-1 of the empty label.
const std::uint8_t kEmptyHash[20] = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b, 0x0d, 0x32, 0x55,
                                     0xbf, 0xef, 0x95, 0x60, 0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};

// A zeroed working block freed (and wiped) when it goes.
class Buffer {
public:
    explicit Buffer(std::size_t n) : n_(n), p_(static_cast<std::uint8_t*>(ZTMalloc(n))) {}
    ~Buffer()
    {
        ZTWipe(p_, n_);
        ZTFree(p_);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    std::uint8_t* data() { return p_; }
    bool ok() const { return p_ != nullptr; }

private:
    std::size_t n_;
    std::uint8_t* p_;
};

// Non-zero random bytes for PKCS #1 v1.5 padding at block positions first .. first + count - 1: a zero
// draw becomes the low byte of i (i - 1), and is drawn again where that is zero too.
int nonZeroPadding(std::uint8_t* ps, std::size_t first, std::size_t count)
{
    if (crypto_random_bytes(ps, count))
        return ZT_ERR_ARITH;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = first + n;
        if (ps[n] == 0)
            ps[n] = std::uint8_t(i * (i - 1));
        while (ps[n] == 0)
            if (crypto_random_bytes(ps + n, 1))
                return ZT_ERR_ARITH;
    }
    return ZT_OK;
}

// SHA-1(eight zero bytes || digest || salt).
void pssHash(const std::uint8_t* digest, const std::uint8_t* salt, std::size_t saltLength, std::uint8_t* out)
{
    static const std::uint8_t zeros[8] = {};
    Sha1Context ctx;
    sha1_start(&ctx);
    sha1_feed(&ctx, zeros, 8);
    sha1_feed(&ctx, digest, kHashLength);
    sha1_feed(&ctx, salt, saltLength);
    sha1_finish(&ctx, out);
}

} // namespace

// MGF1 with SHA-1.
int mgf1_sha1(std::uint8_t* out, const std::uint8_t* seed, std::size_t seedLength, std::size_t outLength)
{
    std::uint8_t counter[4], block[20];
    for (std::uint32_t c = 0; outLength > 0; ++c) {
        store32be(counter, c);
        Sha1Context ctx;
        sha1_start(&ctx);
        sha1_feed(&ctx, seed, seedLength);
        sha1_feed(&ctx, counter, 4);
        sha1_finish(&ctx, block);
        const std::size_t take = outLength < 20 ? outLength : 20;
        std::memcpy(out, block, take);
        out += take;
        outLength -= take;
    }
    return ZT_OK;
}

// EME-PKCS1-v1_5.
int rsa_pad_pkcs1_encrypt(BigNum* out, const BigNum* message, int op, std::uint32_t k)
{
    if (op != ZT_ENCODE && op != ZT_DECODE)
        return ZT_OK;
    const std::size_t mLen = bignum_byte_length(message);
    if (op == ZT_ENCODE) {
        if (mLen + 11 >= k)
            return ZT_ERR_TOO_LONG;
        Buffer em(k);
        if (!em.ok())
            return ZT_ERR_MEMORY;
        const std::size_t ps = k - mLen - 3;
        em.data()[1] = 0x02;
        if (int rc = nonZeroPadding(em.data() + 2, 2, ps))
            return rc;
        bignum_to_bytes_fixed(message, mLen, em.data() + k - mLen);
        return bignum_from_bytes(em.data(), k, out);
    }
    // A well-formed block is 00 02 PS 00 M: its number has exactly k - 1 significant bytes.
    if (k < 2 || mLen != k - 1)
        return ZT_ERR_RANGE;
    Buffer em(mLen);
    if (!em.ok())
        return ZT_ERR_MEMORY;
    bignum_to_bytes_fixed(message, mLen, em.data());
    if (em.data()[0] != 0x02)
        return ZT_ERR_RANGE;
    std::size_t pos = 1;
    while (pos < mLen && em.data()[pos] != 0)
        ++pos;
    if (pos >= mLen)
        return ZT_ERR_RANGE;
    return bignum_from_bytes(em.data() + pos + 1, mLen - pos - 1, out);
}

// EME-OAEP with SHA-1, MGF1 and an empty label.
int rsa_pad_oaep(BigNum* out, const BigNum* message, int op, std::uint32_t k)
{
    if (op != ZT_ENCODE && op != ZT_DECODE)
        return ZT_OK;
    if (k < 2 * kHashLength + 2)
        return op == ZT_ENCODE ? ZT_ERR_TOO_LONG : ZT_ERR_RANGE;
    const std::size_t dbLen = k - kHashLength - 1;
    Buffer work(k + dbLen + kHashLength);
    if (!work.ok())
        return ZT_ERR_MEMORY;
    std::uint8_t* em = work.data();
    std::uint8_t* seed = em + 1;
    std::uint8_t* db = em + 1 + kHashLength;
    std::uint8_t* mask = em + k;
    const std::size_t mLen = bignum_byte_length(message);
    if (op == ZT_ENCODE) {
        if (mLen + 42 >= k)
            return ZT_ERR_TOO_LONG;
        if (crypto_random_bytes(seed, kHashLength))
            return ZT_ERR_ARITH;
        std::memcpy(db, kEmptyHash, kHashLength);
        db[dbLen - mLen - 1] = 0x01;
        bignum_to_bytes_fixed(message, mLen, db + dbLen - mLen);
        mgf1_sha1(mask, seed, kHashLength, dbLen);
        for (std::size_t i = 0; i < dbLen; ++i)
            db[i] ^= mask[i];
        mgf1_sha1(mask, db, dbLen, kHashLength);
        for (std::size_t i = 0; i < kHashLength; ++i)
            seed[i] ^= mask[i];
        return bignum_from_bytes(em, k, out);
    }
    if (mLen > k - 1) // the first byte of EM is not 0
        return ZT_ERR_RANGE;
    bignum_to_bytes_fixed(message, k, em);
    mgf1_sha1(mask, db, dbLen, kHashLength);
    for (std::size_t i = 0; i < kHashLength; ++i)
        seed[i] ^= mask[i];
    mgf1_sha1(mask, seed, kHashLength, dbLen);
    for (std::size_t i = 0; i < dbLen; ++i)
        db[i] ^= mask[i];
    if (std::memcmp(db, kEmptyHash, kHashLength) != 0)
        return ZT_ERR_RANGE;
    std::size_t pos = kHashLength;
    while (pos < dbLen && db[pos] == 0)
        ++pos;
    if (pos >= dbLen || db[pos] != 0x01)
        return ZT_ERR_RANGE;
    return bignum_from_bytes(db + pos + 1, dbLen - pos - 1, out);
}

// EMSA-PKCS1-v1_5 with a SHA-1 DigestInfo.
int rsa_pad_pkcs1_sign(BigNum* out, const BigNum* signature, const std::uint8_t* digest, int op, std::uint32_t k)
{
    if (op != ZT_ENCODE && op != ZT_DECODE)
        return ZT_OK;
    if (k < 38 + 8)
        return ZT_ERR_TOO_LONG;
    Buffer em(k);
    if (!em.ok())
        return ZT_ERR_MEMORY;
    em.data()[1] = 0x01;
    std::memset(em.data() + 2, 0xff, k - 38);
    std::memcpy(em.data() + k - 35, kDigestInfo, sizeof(kDigestInfo));
    std::memcpy(em.data() + k - 20, digest, 20);
    if (op == ZT_ENCODE)
        return bignum_from_bytes(em.data(), k, out);
    BigNum* expected = bignum_new((k + 3) / 4 + 1);
    if (!expected)
        return ZT_ERR_MEMORY;
    bignum_from_bytes(em.data(), k, expected);
    const int same = bignum_compare(expected, signature);
    bignum_free(expected);
    return same == 0 ? ZT_OK : ZT_ERR_MISMATCH;
}

// EMSA-PSS with SHA-1, MGF1 and a 20-byte salt.
int rsa_pad_pss(BigNum* out, const BigNum* signature, const std::uint8_t* digest, std::uint32_t modulusBits, int op)
{
    if (op != ZT_ENCODE && op != ZT_DECODE)
        return ZT_OK;
    const std::size_t emLen = (modulusBits + 7) / 8;
    if (emLen < 2 * kHashLength + 2)
        return op == ZT_ENCODE ? ZT_ERR_TOO_LONG : ZT_ERR_MISMATCH;
    const std::size_t dbLen = emLen - kHashLength - 1;
    Buffer work(emLen + dbLen + kHashLength);
    if (!work.ok())
        return ZT_ERR_MEMORY;
    std::uint8_t* em = work.data();
    std::uint8_t* h = em + dbLen;
    std::uint8_t* mask = em + emLen;
    std::uint8_t* h2 = mask + dbLen;
    if (op == ZT_ENCODE) {
        std::uint8_t* salt = em + dbLen - kHashLength;
        if (crypto_random_bytes(salt, kHashLength))
            return ZT_ERR_ARITH;
        pssHash(digest, salt, kHashLength, h);
        em[dbLen - kHashLength - 1] = 0x01;
        mgf1_sha1(mask, h, kHashLength, dbLen);
        mask[0] &= 0x7f;
        for (std::size_t i = 0; i < dbLen; ++i)
            em[i] ^= mask[i];
        em[emLen - 1] = 0xbc;
        return bignum_from_bytes(em, emLen, out);
    }
    if (bignum_byte_length(signature) > emLen)
        return ZT_ERR_MISMATCH;
    bignum_to_bytes_fixed(signature, emLen, em);
    if (em[emLen - 1] != 0xbc)
        return ZT_ERR_MISMATCH;
    mgf1_sha1(mask, h, kHashLength, dbLen);
    mask[0] &= 0x7f;
    for (std::size_t i = 0; i < dbLen; ++i)
        em[i] ^= mask[i];
    em[0] = 0;
    std::size_t pos = 0;
    while (pos < dbLen && em[pos] == 0)
        ++pos;
    if (pos >= dbLen || em[pos] != 0x01)
        return ZT_ERR_MISMATCH;
    pssHash(digest, em + pos + 1, dbLen - pos - 1, h2);
    return std::memcmp(h, h2, kHashLength) == 0 ? ZT_OK : ZT_ERR_MISMATCH;
}

} // namespace zantor
