// Big-number arithmetic against libcrypto's BN on seeded random operands, and the edge cases of
// division, inverses, exponents, primality and byte conversion.
#include "oracle.h"

#include "zantor/bignum.h"
#include "zantor/codes.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>

#include <memory>

using namespace zantor;
using oracle::Bytes;

namespace {

struct NumFree {
    void operator()(BigNum* n) const { bignum_free(n); }
};
using Num = std::unique_ptr<BigNum, NumFree>;
struct BnFree {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Num num(std::uint32_t capacity = 200)
{
    return Num(bignum_new(capacity));
}

// Ours from libcrypto's (magnitude bytes and sign).
Num fromBn(const BIGNUM* b, std::uint32_t capacity = 200)
{
    Num n = num(capacity);
    Bytes bytes(std::size_t(BN_num_bytes(b)));
    BN_bn2bin(b, bytes.data());
    EXPECT_EQ(bignum_from_bytes(bytes.data(), bytes.size(), n.get()), 0);
    n->sign = BN_is_negative(b) && !BN_is_zero(b) ? 1 : 0;
    return n;
}

// libcrypto's from ours.
Bn toBn(const BigNum* n)
{
    Bytes bytes(bignum_byte_length(n));
    bignum_to_bytes_fixed(n, bytes.size(), bytes.data());
    Bn b(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
    BN_set_negative(b.get(), n->sign && n->length);
    return b;
}

std::string text(const BIGNUM* b)
{
    char* s = BN_bn2hex(b);
    std::string out(s);
    OPENSSL_free(s);
    return out;
}

std::string text(const BigNum* n)
{
    return text(toBn(n).get());
}

// A random signed number of up to `maxWords` words.
Bn randomBn(oracle::Source& src, int maxWords, bool signedValue = true)
{
    const int bits = int(src.below(std::size_t(32 * maxWords) + 1));
    Bn b(BN_new());
    if (bits)
        BN_rand(b.get(), bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    if (signedValue && src.below(2))
        BN_set_negative(b.get(), 1);
    return b;
}

Bn word(long v)
{
    Bn b(BN_new());
    BN_set_word(b.get(), static_cast<BN_ULONG>(v < 0 ? -v : v));
    BN_set_negative(b.get(), v < 0);
    return b;
}

BN_CTX* bnCtx()
{
    static BN_CTX* ctx = BN_CTX_new();
    return ctx;
}

} // namespace

TEST(BigNum, AddSubMulAndTruncatedDivisionEqualBn)
{
    oracle::Source src(11);
    for (int round = 0; round < 400; ++round) {
        Bn a = randomBn(src, 40), b = randomBn(src, 20);
        Num x = fromBn(a.get()), y = fromBn(b.get()), r = num(), q = num();
        Bn e(BN_new());
        ASSERT_EQ(bignum_add(r.get(), x.get(), y.get()), 0);
        BN_add(e.get(), a.get(), b.get());
        ASSERT_EQ(text(r.get()), text(e.get())) << "add";
        ASSERT_EQ(bignum_sub(r.get(), x.get(), y.get()), 0);
        BN_sub(e.get(), a.get(), b.get());
        ASSERT_EQ(text(r.get()), text(e.get())) << "sub";
        ASSERT_EQ(bignum_mul(r.get(), x.get(), y.get()), 0);
        BN_mul(e.get(), a.get(), b.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(e.get())) << "mul";
        ASSERT_EQ(bignum_mul(r.get(), x.get(), x.get()), 0);
        BN_sqr(e.get(), a.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(e.get())) << "square";
        if (BN_is_zero(b.get())) {
            EXPECT_EQ(bignum_divmod(q.get(), r.get(), x.get(), y.get()), ZT_ERR_RANGE);
            continue;
        }
        Bn eq(BN_new()), er(BN_new());
        BN_div(eq.get(), er.get(), a.get(), b.get(), bnCtx());
        ASSERT_EQ(bignum_divmod(q.get(), r.get(), x.get(), y.get()), 0);
        ASSERT_EQ(text(q.get()), text(eq.get())) << "quotient of " << text(a.get()) << " / " << text(b.get());
        ASSERT_EQ(text(r.get()), text(er.get())) << "remainder";
        // aliasing: the result is one of the operands
        ASSERT_EQ(bignum_add(x.get(), x.get(), y.get()), 0);
        BN_add(e.get(), a.get(), b.get());
        ASSERT_EQ(text(x.get()), text(e.get())) << "add in place";
    }
}

TEST(BigNum, DivisionEdgeCases)
{
    struct Case {
        long a, m, q, r;
    };
    const Case cases[] = {{7, 10, 0, 7}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0}};
    for (const Case& c : cases) {
        Num a = fromBn(word(c.a).get()), m = fromBn(word(c.m).get()), q = num(), r = num();
        ASSERT_EQ(bignum_divmod(q.get(), r.get(), a.get(), m.get()), 0);
        EXPECT_EQ(text(q.get()), text(word(c.q).get())) << c.a << " / " << c.m;
        EXPECT_EQ(text(r.get()), text(word(c.r).get())) << c.a << " % " << c.m;
    }
    Num a = fromBn(word(5).get()), zero = num(), q = num();
    EXPECT_EQ(bignum_divmod(q.get(), nullptr, a.get(), zero.get()), ZT_ERR_RANGE) << "division by zero";
    EXPECT_EQ(bignum_divmod(nullptr, nullptr, a.get(), a.get()), ZT_ERR_RANGE) << "no output";
    EXPECT_EQ(bignum_mod(q.get(), a.get(), zero.get()), ZT_ERR_RANGE);
    ASSERT_EQ(bignum_shift_left(q.get(), zero.get(), 77), 0);
    EXPECT_EQ(q->length, 0u);
    Num three = fromBn(word(3).get()), five = fromBn(word(5).get()), seven = fromBn(word(7).get());
    ASSERT_EQ(bignum_mod_sub(q.get(), three.get(), five.get(), seven.get()), 0);
    EXPECT_EQ(text(q.get()), "05");
}

TEST(BigNum, ModularOperationsEqualBn)
{
    oracle::Source src(12);
    for (int round = 0; round < 200; ++round) {
        Bn m = randomBn(src, 34, false);
        if (BN_num_bits(m.get()) < 2)
            continue;
        BN_set_bit(m.get(), 0); // odd, for the exponentiation
        Bn a = randomBn(src, 34, false), b = randomBn(src, 34, false), e = randomBn(src, 8, false);
        BN_mod(a.get(), a.get(), m.get(), bnCtx());
        Num x = fromBn(a.get()), y = fromBn(b.get()), mm = fromBn(m.get()), ex = fromBn(e.get()), r = num();
        Bn expected(BN_new());
        ASSERT_EQ(bignum_mod_exp(r.get(), x.get(), ex.get(), mm.get()), 0);
        BN_mod_exp(expected.get(), a.get(), e.get(), m.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(expected.get())) << "mod_exp";
        ASSERT_EQ(bignum_mod_mul(r.get(), x.get(), y.get(), mm.get()), 0);
        BN_mod_mul(expected.get(), a.get(), b.get(), m.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(expected.get())) << "mod_mul";
        ASSERT_EQ(bignum_mod_add(r.get(), x.get(), y.get(), mm.get()), 0);
        BN_mod_add(expected.get(), a.get(), b.get(), m.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(expected.get())) << "mod_add";
        ASSERT_EQ(bignum_mod_sub(r.get(), x.get(), y.get(), mm.get()), 0);
        BN_mod_sub(expected.get(), a.get(), b.get(), m.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(expected.get())) << "mod_sub";
        Bn inv(BN_mod_inverse(nullptr, a.get(), m.get(), bnCtx()));
        const int rc = bignum_mod_inverse(r.get(), x.get(), mm.get());
        if (inv) {
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(text(r.get()), text(inv.get())) << "mod_inverse";
            EXPECT_EQ(bignum_gcd_is_one(x.get(), mm.get()), 0);
        } else {
            ERR_clear_error();
            ASSERT_EQ(rc, ZT_ERR_NO_INVERSE);
            EXPECT_EQ(r->length, 0u);
            EXPECT_EQ(bignum_gcd_is_one(x.get(), mm.get()), ZT_ERR_ARITH);
        }
        // the Montgomery product a b R^-1 mod m
        MontgomeryContext* ctx = montgomery_new(80);
        ASSERT_EQ(montgomery_init(ctx, mm.get()), 0);
        BN_mod(b.get(), b.get(), m.get(), bnCtx());
        Num yb = fromBn(b.get());
        ASSERT_EQ(montgomery_mul(r.get(), x.get(), yb.get(), ctx), 0);
        Bn rinv(BN_new()), rr(BN_new());
        BN_set_bit(rr.get(), int(32 * mm->length));
        BN_mod_inverse(rinv.get(), rr.get(), m.get(), bnCtx());
        BN_mod_mul(expected.get(), a.get(), b.get(), m.get(), bnCtx());
        BN_mod_mul(expected.get(), expected.get(), rinv.get(), m.get(), bnCtx());
        ASSERT_EQ(text(r.get()), text(expected.get())) << "montgomery_mul";
        montgomery_free(ctx);
    }
}

TEST(BigNum, InverseAndExponentEdgeCases)
{
    Num two = fromBn(word(2).get()), three = fromBn(word(3).get()), four = fromBn(word(4).get()),
        seven = fromBn(word(7).get()), zero = num(), r = num(), neg = fromBn(word(-3).get());
    ASSERT_EQ(bignum_mod_inverse(r.get(), three.get(), seven.get()), 0);
    EXPECT_EQ(text(r.get()), "05");
    bignum_set_word(r.get(), 99);
    EXPECT_EQ(bignum_mod_inverse(r.get(), two.get(), four.get()), ZT_ERR_NO_INVERSE);
    EXPECT_EQ(r->length, 0u);
    EXPECT_EQ(bignum_mod_inverse(r.get(), neg.get(), seven.get()), ZT_ERR_NEGATIVE);
    ASSERT_EQ(bignum_mod_exp(r.get(), three.get(), zero.get(), seven.get()), 0);
    EXPECT_EQ(text(r.get()), "01");
    EXPECT_EQ(bignum_mod_exp(r.get(), three.get(), three.get(), four.get()), ZT_ERR_NO_INVERSE) << "even modulus";
    MontgomeryContext* ctx = montgomery_new(4);
    EXPECT_EQ(montgomery_init(ctx, four.get()), ZT_ERR_NO_INVERSE);
    EXPECT_EQ(montgomery_init(nullptr, four.get()), ZT_ERR_RANGE);
    montgomery_free(ctx);
}

TEST(BigNum, PrimalityOnPrimesCompositesAndFermatPseudoprimes)
{
    Bn p(BN_new());
    for (int bits : {64, 128, 256, 512}) {
        BN_generate_prime_ex(p.get(), bits, 0, nullptr, nullptr, nullptr);
        Num n = fromBn(p.get());
        EXPECT_EQ(bignum_is_probable_prime(n.get(), 10), 0) << bits << "-bit prime";
        Bn q(BN_dup(p.get()));
        BN_mul_word(q.get(), 3); // a prime times 3: found by the trial step
        Num nq = fromBn(q.get());
        EXPECT_EQ(bignum_is_probable_prime(nq.get(), 10), ZT_ERR_RANGE);
    }
    // Carmichael numbers (6k + 1)(12k + 1)(18k + 1) with large prime factors pass Fermat's test for
    // every coprime base; Miller-Rabin finds them.
    int found = 0;
    for (BN_ULONG k = (static_cast<BN_ULONG>(1) << 40) + 1; found < 3; ++k) {
        Bn f[3];
        const BN_ULONG mul[3] = {6, 12, 18};
        bool prime = true;
        for (int i = 0; i < 3 && prime; ++i) {
            f[i].reset(BN_new());
            BN_set_word(f[i].get(), k);
            BN_mul_word(f[i].get(), mul[i]);
            BN_add_word(f[i].get(), 1);
            prime = BN_check_prime(f[i].get(), bnCtx(), nullptr) == 1;
        }
        if (!prime)
            continue;
        Bn n(BN_new());
        BN_mul(n.get(), f[0].get(), f[1].get(), bnCtx());
        BN_mul(n.get(), n.get(), f[2].get(), bnCtx());
        Bn base(BN_new()), r(BN_new()), nm1(BN_dup(n.get()));
        BN_set_word(base.get(), 2);
        BN_sub_word(nm1.get(), 1);
        BN_mod_exp(r.get(), base.get(), nm1.get(), n.get(), bnCtx());
        ASSERT_TRUE(BN_is_one(r.get())) << "a Fermat pseudoprime to base 2";
        Num ours = fromBn(n.get());
        EXPECT_EQ(bignum_is_probable_prime(ours.get(), 10), ZT_ERR_RANGE) << text(n.get());
        ++found;
    }
    for (long v : {0L, 2L, 3L, 5L, 7L, 15L, 21L, 1000L}) {
        Num n = fromBn(word(v).get());
        EXPECT_EQ(bignum_is_probable_prime(n.get(), 5), ZT_ERR_RANGE) << v;
    }
}

TEST(BigNum, ByteConversions)
{
    const Bytes in = oracle::unhex("0102");
    Num n = num(4), one = num(4);
    ASSERT_EQ(bignum_from_bytes(in.data(), in.size(), n.get()), 0);
    std::uint8_t out[4];
    ASSERT_EQ(bignum_to_bytes(n.get(), 4, out), 0);
    EXPECT_EQ(oracle::hex(out, 4), "00000102");
    EXPECT_EQ(bignum_to_bytes(n.get(), 1, out), ZT_ERR_CAPACITY);
    EXPECT_EQ(bignum_to_bytes(nullptr, 1, out), ZT_ERR_NULL);
    bignum_to_bytes_fixed(n.get(), 1, out);
    EXPECT_EQ(out[0], 0x02);
    const Bytes small = oracle::unhex("000001");
    ASSERT_EQ(bignum_from_bytes(small.data(), small.size(), one.get()), 0);
    EXPECT_EQ(one->length, 1u);
    EXPECT_EQ(one->words[0], 1u);
    ASSERT_EQ(bignum_from_bytes(small.data(), 0, one.get()), 0);
    EXPECT_EQ(one->length, 0u);
    n->sign = 1;
    EXPECT_EQ(bignum_to_bytes(n.get(), 4, out), ZT_ERR_RANGE) << "a negative number";
    oracle::Source src(13);
    for (int round = 0; round < 200; ++round) {
        Bytes bytes = src.bytes(src.below(70));
        Num x = num(20);
        ASSERT_EQ(bignum_from_bytes(bytes.data(), bytes.size(), x.get()), 0);
        Bn b(BN_bin2bn(bytes.data(), int(bytes.size()), nullptr));
        ASSERT_EQ(text(x.get()), text(b.get()));
        Bytes back(bytes.size());
        ASSERT_EQ(bignum_to_bytes(x.get(), back.size(), back.data()), 0);
        ASSERT_EQ(back, bytes);
    }
}
