// The elliptic-curve containers: ECDSA (1062, ANSI X9.62) and ECDH (1072) over a prime-field curve
// with 20-byte scalars, coordinates and digests.
#include "zantor/codes.h"
#include "zantor/container_family.h"
#include "zantor/ec_point.h"
#include "zantor/keygen_random.h"
#include "zantor/number_block.h"
#include "zantor/rbg.h"

#include <cstring>

namespace zantor {

namespace {

constexpr std::uint32_t kWords = 21;
constexpr std::uint32_t kWork = 2 * kWords + 2;
constexpr std::uint32_t kScalarBytes = 20;

struct EcContext {
    std::uint16_t bits; // as given to ec_set_curve; not used by the arithmetic
    bool curveSet;
    EcField field;
    BigNum* p;
    BigNum* a;
    BigNum* b;
    BigNum* n;
    BigNum* gx;
    BigNum* gy;
    BigNum* d;
    BigNum* qx;
    BigNum* qy;
    bool qSet;
};

constexpr int kNumbers = 9;

int setCurve(ZantorContainer* c, std::uint16_t bits, const std::uint8_t* p, std::uint32_t pLength,
             const std::uint8_t* a, std::uint32_t aLength, const std::uint8_t* b, std::uint32_t bLength,
             const std::uint8_t* gx, std::uint32_t gxLength, const std::uint8_t* gy, std::uint32_t gyLength,
             const std::uint8_t* n, std::uint32_t nLength)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx || !p || !a || !b || !gx || !gy || !n)
        return ZT_ERR_NULL;
    ctx->curveSet = false;
    const std::uint8_t* values[6] = {p, a, b, gx, gy, n};
    const std::uint32_t lengths[6] = {pLength, aLength, bLength, gxLength, gyLength, nLength};
    BigNum* targets[6] = {ctx->p, ctx->a, ctx->b, ctx->gx, ctx->gy, ctx->n};
    for (int i = 0; i < 6; ++i)
        if (int rc = bignum_from_bytes(values[i], lengths[i], targets[i]))
            return rc;
    if (int rc = ec_field_init(&ctx->field, ctx->p, ctx->a, ctx->b))
        return rc;
    ctx->bits = bits;
    ctx->curveSet = true;
    return ZT_OK;
}

// A scalar in 1 .. n - 1 drawn as 160 random bits.
int drawScalar(std::uint8_t* state, const EcContext* ctx, BigNum* k)
{
    return keygen_random_below(state, 8 * kScalarBytes, ctx->n, k);
}

int generateKeypair(ZantorContainer* c, std::uint8_t* d, std::uint32_t* dLength, std::uint8_t* x,
                    std::uint32_t* xLength, std::uint8_t* y, std::uint32_t* yLength)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    if (!ctx->curveSet)
        return ZT_ERR_RANGE;
    std::uint8_t state[16];
    if (int rc = rbg_entry_seed(state))
        return rc;
    int rc = drawScalar(state, ctx, ctx->d);
    ZTWipe(state, sizeof(state));
    if (rc || (rc = ec_scalar_mul(&ctx->field, ctx->d, ctx->gx, ctx->gy, ctx->qx, ctx->qy)))
        return rc;
    ctx->qSet = true;
    write_fixed(ctx->d, kScalarBytes, d, dLength);
    write_fixed(ctx->qx, kScalarBytes, x, xLength);
    write_fixed(ctx->qy, kScalarBytes, y, yLength);
    return ZT_OK;
}

int setKey(ZantorContainer* c, const std::uint8_t* d, std::uint32_t dLength, const std::uint8_t* x,
           std::uint32_t xLength, const std::uint8_t* y, std::uint32_t yLength)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    if (d)
        if (int rc = bignum_from_bytes(d, dLength, ctx->d))
            return rc;
    if (x && y) {
        if (int rc = bignum_from_bytes(x, xLength, ctx->qx))
            return rc;
        if (int rc = bignum_from_bytes(y, yLength, ctx->qy))
            return rc;
        ctx->qSet = true;
    }
    return ZT_OK;
}

int sign(ZantorContainer* c, const std::uint8_t* digest, std::uint32_t, std::uint8_t* signature,
         std::uint32_t* signatureLength)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx || !digest || !signature)
        return ZT_ERR_NULL;
    if (signatureLength)
        *signatureLength = 2 * kScalarBytes;
    if (!ctx->curveSet || bignum_is_zero(ctx->d))
        return ZT_ERR_RANGE;
    NumberBlock w(6, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* k = w[0];
    BigNum* r = w[1];
    BigNum* s = w[2];
    BigNum* e = w[3];
    BigNum* rx = w[4];
    BigNum* ry = w[5];
    bignum_from_bytes(digest, kScalarBytes, e);
    std::uint8_t state[16];
    if (int rc = rbg_entry_seed(state))
        return rc;
    int rc = ZT_OK;
    for (;;) {
        if ((rc = drawScalar(state, ctx, k)) || (rc = ec_scalar_mul(&ctx->field, k, ctx->gx, ctx->gy, rx, ry)) ||
            (rc = bignum_mod(r, rx, ctx->n)))
            break;
        if (bignum_is_zero(r))
            continue;
        if ((rc = bignum_mod_mul(s, ctx->d, r, ctx->n)) || (rc = bignum_mod_add(s, s, e, ctx->n)) ||
            (rc = bignum_mod_inverse(rx, k, ctx->n)) || (rc = bignum_mod_mul(s, s, rx, ctx->n)))
            break;
        if (!bignum_is_zero(s))
            break;
    }
    ZTWipe(state, sizeof(state));
    if (rc)
        return rc;
    if ((rc = bignum_to_bytes(r, kScalarBytes, signature)) ||
        (rc = bignum_to_bytes(s, kScalarBytes, signature + kScalarBytes)))
        return rc;
    return ZT_OK;
}

// The verification itself: 0, -3011, -3003 (r or s out of range), -3014 or a failure.
int check(EcContext* ctx, const std::uint8_t* digest, std::uint32_t digestLength, const std::uint8_t* signature)
{
    if (!ctx->curveSet || !ctx->qSet)
        return ZT_ERR_RANGE;
    NumberBlock w(7, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* r = w[0];
    BigNum* s = w[1];
    BigNum* e = w[2];
    BigNum* inv = w[3];
    BigNum* u1 = w[4];
    BigNum* u2 = w[5];
    BigNum* px = w[6];
    bignum_from_bytes(signature, kScalarBytes, r);
    bignum_from_bytes(signature + kScalarBytes, kScalarBytes, s);
    if (bignum_is_zero(r) || bignum_is_zero(s) || bignum_compare(r, ctx->n) >= 0 || bignum_compare(s, ctx->n) >= 0)
        return ZT_ERR_RANGE;
    if (int rc = bignum_from_bytes(digest, digestLength, e))
        return rc;
    int rc;
    if ((rc = bignum_mod_inverse(inv, s, ctx->n)) || (rc = bignum_mod_mul(u1, e, inv, ctx->n)) ||
        (rc = bignum_mod_mul(u2, r, inv, ctx->n)))
        return rc;
    if ((rc = ec_joint_mul(&ctx->field, u1, ctx->gx, ctx->gy, u2, ctx->qx, ctx->qy, px, e)))
        return rc;
    if ((rc = bignum_mod(px, px, ctx->n)))
        return rc;
    return bignum_compare(px, r) == 0 ? ZT_OK : ZT_ERR_MISMATCH;
}

int verify(ZantorContainer* c, const std::uint8_t* digest, std::uint32_t digestLength, const std::uint8_t* signature,
           std::uint32_t signatureLength, int* result)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx || !digest || !signature || !result)
        return ZT_ERR_NULL;
    if (signatureLength != 2 * kScalarBytes)
        return ZT_ERR_RANGE;
    const int rc = check(ctx, digest, digestLength > kWork * 4 ? kWork * 4 : digestLength, signature);
    *result = rc == ZT_OK ? ZT_OK : ZT_ERR_MISMATCH;
    return rc;
}

int dhGenerateKeypair(ZantorContainer* c, std::uint8_t* privateKey, std::uint8_t* publicKey)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx || !privateKey || !publicKey)
        return ZT_ERR_NULL;
    if (!ctx->curveSet)
        return ZT_ERR_RANGE;
    NumberBlock w(3, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    std::uint8_t state[16];
    if (int rc = rbg_entry_seed(state))
        return rc;
    int rc = drawScalar(state, ctx, w[0]);
    ZTWipe(state, sizeof(state));
    if (rc || (rc = ec_scalar_mul(&ctx->field, w[0], ctx->gx, ctx->gy, w[1], w[2])))
        return rc;
    bignum_to_bytes_fixed(w[0], kScalarBytes, privateKey);
    bignum_to_bytes_fixed(w[1], kScalarBytes, publicKey);
    bignum_to_bytes_fixed(w[2], kScalarBytes, publicKey + kScalarBytes);
    return ZT_OK;
}

// The shared value of an own scalar and a peer point. The peer point must lie on the curve with its
// coordinates below p (else -3003); nothing is written on any failure.
int dhComputeKey(ZantorContainer* c, const std::uint8_t* privateKey, const std::uint8_t* peerKey,
                 std::uint8_t* shared)
{
    EcContext* ctx = container_context<EcContext>(c);
    if (!ctx || !privateKey || !peerKey || !shared)
        return ZT_ERR_NULL;
    if (!ctx->curveSet)
        return ZT_ERR_RANGE;
    NumberBlock w(5, kWork);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* d = w[0];
    BigNum* x = w[1];
    BigNum* y = w[2];
    bignum_from_bytes(privateKey, kScalarBytes, d);
    bignum_from_bytes(peerKey, kScalarBytes, x);
    bignum_from_bytes(peerKey + kScalarBytes, kScalarBytes, y);
    if (!ec_on_curve(&ctx->field, x, y))
        return ZT_ERR_RANGE;
    if (int rc = ec_scalar_mul(&ctx->field, d, x, y, w[3], w[4]))
        return rc;
    bignum_to_bytes_fixed(w[3], kScalarBytes, shared);
    return ZT_OK;
}

void* createContext(std::uint32_t)
{
    const std::size_t bytes = sizeof(EcContext) + kNumbers * bignum_size(kWords);
    unsigned char* block = static_cast<unsigned char*>(ZTMalloc(bytes));
    if (!block)
        return nullptr;
    EcContext* ctx = reinterpret_cast<EcContext*>(block);
    BigNum** fields[kNumbers] = {&ctx->p, &ctx->a, &ctx->b, &ctx->n, &ctx->gx, &ctx->gy, &ctx->d, &ctx->qx, &ctx->qy};
    for (int i = 0; i < kNumbers; ++i)
        *fields[i] = bignum_init(block + sizeof(EcContext) + std::size_t(i) * bignum_size(kWords), kWords);
    return ctx;
}

} // namespace

const ContainerFamily kEcFamily = {
    [](std::uint32_t id) { return id == ZT_ALG_ECDSA || id == ZT_ALG_ECDH; },
    createContext,
    [](std::uint32_t, void* ctx) {
        ZTWipe(ctx, sizeof(EcContext) + kNumbers * bignum_size(kWords));
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        c->ec_set_curve = setCurve;
        c->ec_generate_keypair = generateKeypair;
        c->ec_set_key = setKey;
        if (c->algorithm == ZT_ALG_ECDSA) {
            c->sign = sign;
            c->verify = verify;
        } else {
            c->dh_generate_keypair = dhGenerateKeypair;
            c->dh_compute_key = dhComputeKey;
        }
    },
};

} // namespace zantor
