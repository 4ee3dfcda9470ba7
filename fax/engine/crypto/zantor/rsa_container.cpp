// The RSA containers (1057: 512 bits, 1051 and 1054: 1024, 1055: 2048, 1056: 3072): key generation
// with a random odd public exponent, and encryption, decryption, signing and verification as plain
// modular exponentiations framed by the PKCS #1 encodings.
#include "zantor/codes.h"
#include "zantor/container_family.h"
#include "zantor/keygen_random.h"
#include "zantor/number_block.h"
#include "zantor/rbg.h"
#include "zantor/rsa_encoding.h"

#include <cstring>

namespace zantor {

namespace {

struct RsaContext {
    std::uint32_t size; // modulus bytes S
    std::uint32_t padding;
    BigNum* n;
    BigNum* e;
    BigNum* d;
};

std::uint32_t modulusBytes(std::uint32_t id)
{
    switch (id) {
    case ZT_ALG_RSA512:
        return 64;
    case ZT_ALG_RSA1024:
    case ZT_ALG_RSA1024_KEYGEN:
        return 128;
    case ZT_ALG_RSA2048:
        return 256;
    case ZT_ALG_RSA3072:
        return 384;
    default:
        return 0;
    }
}

// Words of each key number: twice the modulus length plus one.
std::uint32_t numberCapacity(std::uint32_t size)
{
    return 2 * (size / 4) + 1;
}

// Working numbers of one operation: room for products of two key-sized numbers.
std::uint32_t workCapacity(const RsaContext* ctx)
{
    return 2 * (ctx->size / 4) + 4;
}

int setKey(ZantorContainer* c, std::uint32_t padding, const std::uint8_t* n, std::uint32_t nLength,
           const std::uint8_t* e, std::uint32_t eLength, const std::uint8_t* d, std::uint32_t dLength)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx || !n)
        return ZT_ERR_NULL;
    if (int rc = bignum_from_bytes(n, nLength, ctx->n))
        return rc;
    if (e)
        if (int rc = bignum_from_bytes(e, eLength, ctx->e))
            return rc;
    if (d)
        if (int rc = bignum_from_bytes(d, dLength, ctx->d))
            return rc;
    ctx->padding = padding;
    return ZT_OK;
}

// Miller-Rabin rounds for a modulus of `size` bytes.
int primalityRounds(std::uint32_t size)
{
    if (size >= 256)
        return 3;
    if (size >= 128)
        return 5;
    if (size < 30)
        return 30;
    return 15;
}

// A random prime of 4 S bits whose two top bits are set, so that the product of two has 8 S bits.
int randomPrime(std::uint8_t* seed, std::uint32_t size, BigNum* p)
{
    const std::uint32_t bits = 4 * size;
    const int rounds = primalityRounds(size);
    for (;;) {
        if (int rc = keygen_random_number(seed, bits, p))
            return rc;
        p->words[0] |= 1;
        for (std::uint32_t top = bits - 2; top < bits; ++top)
            p->words[top / 32] |= 1u << (top % 32);
        p->length = (bits + 31) / 32;
        const int rc = bignum_is_probable_prime(p, rounds);
        if (rc == ZT_OK)
            return ZT_OK;
        if (rc != ZT_ERR_RANGE)
            return rc;
    }
}

// Generates p, q, n, phi and d for the exponent in ctx->e (drawn anew when `drawE`).
int generate(RsaContext* ctx, bool drawE)
{
    const std::uint32_t size = ctx->size;
    NumberBlock w(4, workCapacity(ctx));
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* p = w[0];
    BigNum* q = w[1];
    BigNum* phi = w[2];
    BigNum* t = w[3];
    std::uint8_t seed[16];
    if (int rc = rbg_entry_seed(seed))
        return rc;
    int rc = ZT_OK;
    for (;;) {
        if ((rc = randomPrime(seed, size, p)) || (rc = randomPrime(seed, size, q)) ||
            (rc = bignum_mul(ctx->n, p, q)))
            break;
        if ((rc = bignum_sub(p, p, bignum_one_constant())) || (rc = bignum_sub(q, q, bignum_one_constant())) ||
            (rc = bignum_mul(phi, p, q)))
            break;
        if (drawE) {
            do {
                if ((rc = keygen_random_number(seed, 8 * size - 8, ctx->e)))
                    break;
                ctx->e->words[0] |= 1;
                if (!ctx->e->length)
                    ctx->e->length = 1;
            } while (bignum_gcd_is_one(ctx->e, phi) != ZT_OK || bignum_compare(ctx->e, phi) >= 0);
            if (rc)
                break;
        } else if (bignum_gcd_is_one(ctx->e, phi) != ZT_OK || bignum_compare(ctx->e, phi) >= 0) {
            continue;
        }
        rc = bignum_mod_inverse(t, ctx->e, phi);
        if (rc == ZT_OK) {
            rc = bignum_copy(ctx->d, t);
            break;
        }
        if (rc != ZT_ERR_NO_INVERSE)
            break;
    }
    ZTWipe(seed, sizeof(seed));
    return rc;
}

int generateKeypair(ZantorContainer* c, std::uint32_t padding, std::uint8_t* n, std::uint32_t* nLength,
                    std::uint8_t* e, std::uint32_t* eLength, std::uint8_t* d, std::uint32_t* dLength)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    if (int rc = generate(ctx, true))
        return rc;
    ctx->padding = padding;
    write_fixed(ctx->n, ctx->size, n, nLength);
    write_fixed(ctx->e, ctx->size, e, eLength);
    write_fixed(ctx->d, ctx->size, d, dLength);
    return ZT_OK;
}

int generateKeypairWithE(ZantorContainer* c, std::uint32_t padding, const std::uint8_t* e, std::uint32_t eLength,
                         std::uint8_t* n, std::uint32_t* nLength, std::uint8_t* d, std::uint32_t* dLength)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx || !e)
        return ZT_ERR_NULL;
    if (int rc = bignum_from_bytes(e, eLength, ctx->e))
        return rc;
    if (!bignum_is_odd(ctx->e)) // an even exponent never has an inverse modulo the even phi
        return ZT_ERR_RANGE;
    if (int rc = generate(ctx, false))
        return rc;
    ctx->padding = padding;
    write_fixed(ctx->n, ctx->size, n, nLength);
    write_fixed(ctx->d, ctx->size, d, dLength);
    return ZT_OK;
}

// The input as a number below n: -3004 when it is longer than the modulus or not below it.
int readInput(const RsaContext* ctx, const std::uint8_t* in, std::uint32_t length, BigNum* x)
{
    if (length > ctx->size)
        return ZT_ERR_TOO_LONG;
    if (int rc = bignum_from_bytes(in, length, x))
        return rc;
    return bignum_compare(x, ctx->n) >= 0 ? ZT_ERR_TOO_LONG : ZT_OK;
}

int pkEncrypt(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
              std::uint32_t* outLength)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx || !in || !out)
        return ZT_ERR_NULL;
    if (length > ctx->size)
        return ZT_ERR_TOO_LONG;
    NumberBlock w(2, workCapacity(ctx));
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* m = w[0];
    BigNum* em = w[1];
    if (int rc = bignum_from_bytes(in, length, m))
        return rc;
    int rc;
    switch (ctx->padding) {
    case ZT_PAD_RSA_V15:
        rc = rsa_pad_pkcs1_encrypt(em, m, ZT_ENCODE, ctx->size);
        break;
    case ZT_PAD_RSA_OAEP:
        rc = rsa_pad_oaep(em, m, ZT_ENCODE, ctx->size);
        break;
    case ZT_PAD_NONE:
        rc = readInput(ctx, in, length, em);
        break;
    default:
        return ZT_ERR_RANGE;
    }
    if (rc || (rc = bignum_mod_exp(m, em, ctx->e, ctx->n)))
        return rc;
    write_significant(m, out, outLength);
    return ZT_OK;
}

int pkDecrypt(ZantorContainer* c, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
              std::uint32_t* outLength)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx || !in || !out)
        return ZT_ERR_NULL;
    if (ctx->padding != ZT_PAD_RSA_V15 && ctx->padding != ZT_PAD_RSA_OAEP && ctx->padding != ZT_PAD_NONE)
        return length > ctx->size ? ZT_ERR_TOO_LONG : ZT_ERR_RANGE;
    NumberBlock w(2, workCapacity(ctx));
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* x = w[0];
    BigNum* m = w[1];
    if (int rc = readInput(ctx, in, length, x))
        return rc;
    if (int rc = bignum_mod_exp(m, x, ctx->d, ctx->n))
        return rc;
    int rc = ZT_OK;
    if (ctx->padding == ZT_PAD_RSA_V15)
        rc = rsa_pad_pkcs1_encrypt(x, m, ZT_DECODE, ctx->size);
    else if (ctx->padding == ZT_PAD_RSA_OAEP)
        rc = rsa_pad_oaep(x, m, ZT_DECODE, ctx->size);
    else
        rc = bignum_copy(x, m);
    if (rc)
        return rc;
    write_significant(x, out, outLength);
    return ZT_OK;
}

int sign(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length, std::uint8_t* signature,
         std::uint32_t* signatureLength)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx || !data || !signature)
        return ZT_ERR_NULL;
    if (length > ctx->size)
        return ZT_ERR_TOO_LONG;
    NumberBlock w(2, workCapacity(ctx));
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* em = w[0];
    BigNum* s = w[1];
    int rc;
    switch (ctx->padding) {
    case ZT_PAD_RSA_SIGN_V15:
        if (length < 20)
            return ZT_ERR_RANGE;
        rc = rsa_pad_pkcs1_sign(em, nullptr, data, ZT_ENCODE, ctx->size);
        break;
    case ZT_PAD_RSA_PSS:
        if (length < 20)
            return ZT_ERR_RANGE;
        rc = rsa_pad_pss(em, nullptr, data, 8 * ctx->size, ZT_ENCODE);
        break;
    case ZT_PAD_NONE:
        rc = readInput(ctx, data, length, em);
        break;
    default:
        return ZT_ERR_RANGE;
    }
    if (rc || (rc = bignum_mod_exp(s, em, ctx->d, ctx->n)))
        return rc;
    write_significant(s, signature, signatureLength);
    return ZT_OK;
}

int verify(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length, const std::uint8_t* signature,
           std::uint32_t signatureLength, int* result)
{
    RsaContext* ctx = container_context<RsaContext>(c);
    if (!ctx || !data || !signature || !result)
        return ZT_ERR_NULL;
    if (length > ctx->size)
        return ZT_ERR_TOO_LONG;
    const std::uint32_t padding = ctx->padding;
    if (padding != ZT_PAD_RSA_SIGN_V15 && padding != ZT_PAD_RSA_PSS && padding != ZT_PAD_NONE)
        return ZT_ERR_RANGE;
    if (padding != ZT_PAD_NONE && length < 20)
        return ZT_ERR_RANGE;
    NumberBlock w(3, workCapacity(ctx));
    if (!w.ok())
        return ZT_ERR_MEMORY;
    BigNum* s = w[0];
    BigNum* em = w[1];
    BigNum* x = w[2];
    if (readInput(ctx, signature, signatureLength, s) != ZT_OK) {
        *result = ZT_ERR_MISMATCH;
        return ZT_OK;
    }
    if (int rc = bignum_mod_exp(em, s, ctx->e, ctx->n))
        return rc;
    if (padding == ZT_PAD_RSA_SIGN_V15) {
        *result = rsa_pad_pkcs1_sign(x, em, data, ZT_DECODE, ctx->size);
    } else if (padding == ZT_PAD_RSA_PSS) {
        *result = rsa_pad_pss(x, em, data, 8 * ctx->size, ZT_DECODE);
    } else {
        if (int rc = bignum_from_bytes(data, length, x))
            return rc;
        *result = bignum_compare(x, em) == 0 ? ZT_OK : ZT_ERR_MISMATCH;
    }
    return ZT_OK;
}

void* createContext(std::uint32_t id)
{
    const std::uint32_t size = modulusBytes(id), cap = numberCapacity(size);
    const std::size_t bytes = sizeof(RsaContext) + 3 * bignum_size(cap);
    unsigned char* block = static_cast<unsigned char*>(ZTMalloc(bytes));
    if (!block)
        return nullptr;
    RsaContext* ctx = reinterpret_cast<RsaContext*>(block);
    ctx->size = size;
    ctx->n = bignum_init(block + sizeof(RsaContext), cap);
    ctx->e = bignum_init(block + sizeof(RsaContext) + bignum_size(cap), cap);
    ctx->d = bignum_init(block + sizeof(RsaContext) + 2 * bignum_size(cap), cap);
    return ctx;
}

} // namespace

const ContainerFamily kRsaFamily = {
    [](std::uint32_t id) { return modulusBytes(id) != 0; },
    createContext,
    [](std::uint32_t id, void* ctx) {
        ZTWipe(ctx, sizeof(RsaContext) + 3 * bignum_size(numberCapacity(modulusBytes(id))));
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        c->rsa_generate_keypair = generateKeypair;
        c->rsa_generate_keypair_with_e = generateKeypairWithE;
        c->rsa_set_key = setKey;
        c->pk_encrypt = pkEncrypt;
        c->pk_decrypt = pkDecrypt;
        c->sign = sign;
        c->verify = verify;
    },
};

} // namespace zantor
