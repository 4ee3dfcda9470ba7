// The DSA container (1061, FIPS 186-2): domain generation with SHA-1, key pairs, signatures.
#include "zantor/codes.h"
#include "zantor/container_family.h"
#include "zantor/keygen_random.h"
#include "zantor/number_block.h"
#include "zantor/rbg.h"
#include "zantor/sha1.h"

#include <cstring>

namespace zantor {

namespace {

constexpr std::uint32_t kWords = 65; // p of up to 2080 bits
constexpr std::uint32_t kWork = 2 * kWords + 2;

struct DsaContext {
    BigNum* p;
    BigNum* q;
    BigNum* g;
    BigNum* y;
    BigNum* x;
};

// seed + k modulo 2^160, big-endian.
void seedPlus(const std::uint8_t* seed, std::uint32_t k, std::uint8_t* out)
{
    std::uint32_t carry = k;
    for (int i = 19; i >= 0; --i) {
        const std::uint32_t v = seed[i] + (carry & 0xff);
        out[i] = std::uint8_t(v);
        carry = (carry >> 8) + (v >> 8);
    }
}

// SHA-1 of seed + k.
void hashSeed(const std::uint8_t* seed, std::uint32_t k, std::uint8_t* out)
{
    std::uint8_t s[20];
    seedPlus(seed, k, s);
    sha1_digest(s, 20, out);
}

int generateParams(ZantorContainer* c, std::uint32_t j, std::uint8_t* pOut, std::uint32_t* pLength,
                   std::uint8_t* qOut, std::uint32_t* qLength, std::uint8_t* gOut, std::uint32_t* gLength)
{
    DsaContext* ctx = container_context<DsaContext>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    if (j > 8)
        return ZT_ERR_RANGE;
    const std::uint32_t L = 512 + 64 * j, n = (L - 1) / 160;
    NumberBlock w(5, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* x = w[0];
    BigNum* t = w[1];
    BigNum* twoQ = w[2];
    BigNum* e = w[3];
    BigNum* h = w[4];
    std::uint8_t state[16], seed[20], u[20], v[20];
    if (int rc = rbg_entry_seed(state))
        return rc;
    std::uint8_t* wBytes = static_cast<std::uint8_t*>(ZTMalloc(20 * (n + 1)));
    if (!wBytes)
        return ZT_ERR_MEMORY;
    int rc = ZT_OK;
    for (bool found = false; !found && rc == ZT_OK;) {
        // q from SHA-1(SEED) XOR SHA-1(SEED + 1)
        if ((rc = rbg_generate(state, 160, seed)))
            break;
        seed[0] |= 0x80;
        seed[19] |= 0x01;
        hashSeed(seed, 0, u);
        hashSeed(seed, 1, v);
        for (int i = 0; i < 20; ++i)
            u[i] ^= v[i];
        u[0] |= 0x80;
        u[19] |= 0x01;
        bignum_from_bytes(u, 20, ctx->q);
        if (bignum_is_probable_prime(ctx->q, 18) != ZT_OK)
            continue;
        bignum_shift_left(twoQ, ctx->q, 1);
        std::uint32_t offset = 2;
        for (std::uint32_t counter = 0; counter < 4096; ++counter, offset += n + 1) {
            // W: n + 1 digests of successive seed values, the first the least significant
            for (std::uint32_t k = 0; k <= n; ++k)
                hashSeed(seed, offset + k, wBytes + 20 * (n - k));
            if ((rc = bignum_from_bytes(wBytes, 20 * (n + 1), x)))
                break;
            // keep the low L bits and set bit L - 1
            for (std::uint32_t bit = L; bit < 32 * x->length; ++bit)
                x->words[bit / 32] &= ~(1u << (bit % 32));
            x->words[(L - 1) / 32] |= 1u << ((L - 1) % 32);
            x->length = L / 32;
            if ((rc = bignum_mod(t, x, twoQ)) || (rc = bignum_sub(t, t, bignum_one_constant())) ||
                (rc = bignum_sub(ctx->p, x, t)))
                break;
            if (bignum_bit_length(ctx->p) == L && bignum_is_probable_prime(ctx->p, 5) == ZT_OK) {
                found = true;
                break;
            }
        }
    }
    ZTFree(wBytes);
    if (rc)
        return rc;
    // g = h^((p - 1) / q) mod p for a random h below p, until g > 1
    if ((rc = bignum_sub(t, ctx->p, bignum_one_constant())) || (rc = bignum_divmod(e, nullptr, t, ctx->q)))
        return rc;
    do {
        if ((rc = keygen_random_below(state, L, ctx->p, h)) || (rc = bignum_mod_exp(ctx->g, h, e, ctx->p)))
            return rc;
    } while (bignum_compare(ctx->g, bignum_one_constant()) <= 0);
    ZTWipe(state, sizeof(state));
    write_fixed(ctx->p, L / 8, pOut, pLength);
    write_fixed(ctx->q, 20, qOut, qLength);
    write_words(ctx->g, gOut, gLength);
    return ZT_OK;
}

int setParams(ZantorContainer* c, const std::uint8_t* p, std::uint32_t pLength, const std::uint8_t* q,
              std::uint32_t qLength, const std::uint8_t* g, std::uint32_t gLength)
{
    DsaContext* ctx = container_context<DsaContext>(c);
    if (!ctx || !p || !q || !g)
        return ZT_ERR_NULL;
    if (int rc = bignum_from_bytes(p, pLength, ctx->p))
        return rc;
    if (int rc = bignum_from_bytes(q, qLength, ctx->q))
        return rc;
    return bignum_from_bytes(g, gLength, ctx->g);
}

// Whether the domain is usable: an odd p and q, both above 1.
bool hasDomain(const DsaContext* ctx)
{
    return bignum_is_odd(ctx->p) && bignum_is_odd(ctx->q) && bignum_bit_length(ctx->q) > 1;
}

int generateKeypair(ZantorContainer* c, std::uint8_t* publicKey, std::uint32_t* publicLength,
                    std::uint8_t* privateKey, std::uint32_t* privateLength)
{
    DsaContext* ctx = container_context<DsaContext>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    if (!hasDomain(ctx))
        return ZT_ERR_RANGE;
    std::uint8_t state[16];
    if (int rc = rbg_entry_seed(state))
        return rc;
    int rc = keygen_random_below(state, bignum_bit_length(ctx->q), ctx->q, ctx->x);
    ZTWipe(state, sizeof(state));
    if (rc || (rc = bignum_mod_exp(ctx->y, ctx->g, ctx->x, ctx->p)))
        return rc;
    write_words(ctx->y, publicKey, publicLength);
    write_words(ctx->x, privateKey, privateLength);
    return ZT_OK;
}

int setKey(ZantorContainer* c, const std::uint8_t* y, std::uint32_t yLength, const std::uint8_t* x,
           std::uint32_t xLength)
{
    DsaContext* ctx = container_context<DsaContext>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    if (y)
        if (int rc = bignum_from_bytes(y, yLength, ctx->y))
            return rc;
    if (x)
        if (int rc = bignum_from_bytes(x, xLength, ctx->x))
            return rc;
    return ZT_OK;
}

int sign(ZantorContainer* c, const std::uint8_t* digest, std::uint32_t length, std::uint8_t* signature,
         std::uint32_t* signatureLength)
{
    DsaContext* ctx = container_context<DsaContext>(c);
    if (!ctx || !digest || !signature)
        return ZT_ERR_NULL;
    if (!hasDomain(ctx))
        return ZT_ERR_RANGE;
    NumberBlock w(5, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* k = w[0];
    BigNum* r = w[1];
    BigNum* s = w[2];
    BigNum* hv = w[3];
    BigNum* t = w[4];
    if (int rc = bignum_from_bytes(digest, length, hv))
        return rc;
    std::uint8_t state[16];
    if (int rc = rbg_entry_seed(state))
        return rc;
    int rc = ZT_OK;
    for (;;) {
        // k in 1 .. q - 1; a zero r or s draws a new k
        if ((rc = keygen_random_below(state, 160, ctx->q, k)) || (rc = bignum_mod_exp(t, ctx->g, k, ctx->p)) ||
            (rc = bignum_mod(r, t, ctx->q)))
            break;
        if (bignum_is_zero(r))
            continue;
        if ((rc = bignum_mod_mul(t, ctx->x, r, ctx->q)) || (rc = bignum_mod_add(t, t, hv, ctx->q)) ||
            (rc = bignum_mod_inverse(s, k, ctx->q)) || (rc = bignum_mod_mul(s, s, t, ctx->q)))
            break;
        if (!bignum_is_zero(s))
            break;
    }
    ZTWipe(state, sizeof(state));
    if (rc)
        return rc;
    if ((rc = bignum_to_bytes(r, 20, signature)) || (rc = bignum_to_bytes(s, 20, signature + 20)))
        return rc;
    if (signatureLength)
        *signatureLength = 40;
    return ZT_OK;
}

int verify(ZantorContainer* c, const std::uint8_t* digest, std::uint32_t, const std::uint8_t* signature,
           std::uint32_t signatureLength, int* result)
{
    DsaContext* ctx = container_context<DsaContext>(c);
    if (!ctx || !digest || !signature || !result)
        return ZT_ERR_NULL;
    if (signatureLength != 40)
        return ZT_ERR_RANGE;
    if (!hasDomain(ctx))
        return ZT_ERR_RANGE;
    NumberBlock w(7, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* r = w[0];
    BigNum* s = w[1];
    BigNum* hv = w[2];
    BigNum* wv = w[3];
    BigNum* u1 = w[4];
    BigNum* u2 = w[5];
    BigNum* v = w[6];
    bignum_from_bytes(signature, 20, r);
    bignum_from_bytes(signature + 20, 20, s);
    if (bignum_is_zero(r) || bignum_is_zero(s) || bignum_compare(r, ctx->q) >= 0 || bignum_compare(s, ctx->q) >= 0)
        return ZT_ERR_ARITH;
    bignum_from_bytes(digest, 20, hv);
    int rc;
    if ((rc = bignum_mod_inverse(wv, s, ctx->q)) || (rc = bignum_mod_mul(u1, hv, wv, ctx->q)) ||
        (rc = bignum_mod_mul(u2, r, wv, ctx->q)) || (rc = bignum_mod_exp(v, ctx->g, u1, ctx->p)) ||
        (rc = bignum_mod_exp(wv, ctx->y, u2, ctx->p)) || (rc = bignum_mod_mul(v, v, wv, ctx->p)) ||
        (rc = bignum_mod(v, v, ctx->q)))
        return rc;
    *result = bignum_compare(v, r) == 0 ? ZT_OK : ZT_ERR_MISMATCH;
    return ZT_OK;
}

void* createContext(std::uint32_t)
{
    const std::size_t bytes = sizeof(DsaContext) + 5 * bignum_size(kWords);
    unsigned char* block = static_cast<unsigned char*>(ZTMalloc(bytes));
    if (!block)
        return nullptr;
    DsaContext* ctx = reinterpret_cast<DsaContext*>(block);
    BigNum** fields[5] = {&ctx->p, &ctx->q, &ctx->g, &ctx->y, &ctx->x};
    for (int i = 0; i < 5; ++i)
        *fields[i] = bignum_init(block + sizeof(DsaContext) + std::size_t(i) * bignum_size(kWords), kWords);
    return ctx;
}

} // namespace

const ContainerFamily kDsaFamily = {
    [](std::uint32_t id) { return id == ZT_ALG_DSA; },
    createContext,
    [](std::uint32_t, void* ctx) {
        ZTWipe(ctx, sizeof(DsaContext) + 5 * bignum_size(kWords));
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        c->dsa_generate_params = generateParams;
        c->dsa_set_params = setParams;
        c->dsa_generate_keypair = generateKeypair;
        c->dsa_set_key = setKey;
        c->sign = sign;
        c->verify = verify;
    },
};

} // namespace zantor
