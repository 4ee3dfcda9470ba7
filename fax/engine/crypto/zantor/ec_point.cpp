// Elliptic-curve point arithmetic over fixed-size word arrays.
#include "zantor/ec_point.h"

#include "zantor/bignum_words.h"
#include "zantor/codes.h"

#include <cstring>

namespace zantor {

namespace {

using u32 = std::uint32_t;
using Fe = u32[EC_MAX_WORDS];

struct JPoint {
    Fe x, y, z;
    bool infinity;
};

// Field operations on Montgomery values below p.
struct Field {
    const EcField* f;
    mutable u32 work[4 * EC_MAX_WORDS + 2];

    void mul(u32* r, const u32* a, const u32* b) const { bnw::mont_mul(r, a, b, f->p, f->n, f->mprime, work); }
    void sqr(u32* r, const u32* a) const { bnw::mont_mul(r, a, a, f->p, f->n, f->mprime, work); }
    void add(u32* r, const u32* a, const u32* b) const
    {
        u32 t[EC_MAX_WORDS];
        const u32 carry = bnw::add(t, a, f->n, b, f->n);
        if (carry || bnw::compare(t, f->n, f->p, f->n) >= 0)
            bnw::sub(t, t, f->n, f->p, f->n);
        std::memcpy(r, t, f->n * sizeof(u32));
    }
    void sub(u32* r, const u32* a, const u32* b) const
    {
        u32 t[EC_MAX_WORDS];
        if (bnw::sub(t, a, f->n, b, f->n))
            bnw::add(t, t, f->n, f->p, f->n);
        std::memcpy(r, t, f->n * sizeof(u32));
    }
    bool isZero(const u32* a) const
    {
        for (std::size_t i = 0; i < f->n; ++i)
            if (a[i])
                return false;
        return true;
    }
    bool equal(const u32* a, const u32* b) const { return std::memcmp(a, b, f->n * sizeof(u32)) == 0; }
    void copy(u32* r, const u32* a) const { std::memcpy(r, a, f->n * sizeof(u32)); }
    void toMont(u32* r, const u32* a) const { mul(r, a, f->rr); }
    void fromMont(u32* r, const u32* a) const
    {
        Fe one = {1};
        mul(r, a, one);
    }
    // a^-1 by Fermat's little theorem (p prime): a^(p-2).
    void invert(u32* r, const u32* a) const
    {
        Fe e, acc;
        const u32 two[1] = {2};
        bnw::sub(e, f->p, f->n, two, 1);
        copy(acc, f->one);
        for (std::size_t i = 32 * f->n; i-- > 0;) {
            sqr(acc, acc);
            if ((e[i / 32] >> (i % 32)) & 1)
                mul(acc, acc, a);
        }
        copy(r, acc);
    }
};

// Doubles a point in place.
void dbl(const Field& F, JPoint& P)
{
    if (P.infinity || F.isZero(P.y)) {
        P.infinity = true;
        return;
    }
    Fe xx, yy, yyyy, zz, s, m, t;
    F.sqr(xx, P.x);
    F.sqr(yy, P.y);
    F.sqr(yyyy, yy);
    F.sqr(zz, P.z);
    F.mul(s, P.x, yy);
    F.add(s, s, s);
    F.add(s, s, s); // S = 4 X Y^2
    F.add(m, xx, xx);
    F.add(m, m, xx);
    F.sqr(t, zz);
    F.mul(t, t, F.f->a);
    F.add(m, m, t); // M = 3 X^2 + a Z^4
    F.mul(t, P.y, P.z);
    F.add(P.z, t, t); // Z' = 2 Y Z
    F.sqr(t, m);
    F.sub(t, t, s);
    F.sub(P.x, t, s); // X' = M^2 - 2 S
    F.sub(t, s, P.x);
    F.mul(t, m, t);
    F.add(yyyy, yyyy, yyyy);
    F.add(yyyy, yyyy, yyyy);
    F.add(yyyy, yyyy, yyyy);
    F.sub(P.y, t, yyyy); // Y' = M (S - X') - 8 Y^4
}

// P += Q (general Jacobian addition; equal inputs fall back to doubling).
void add(const Field& F, JPoint& P, const JPoint& Q)
{
    if (Q.infinity)
        return;
    if (P.infinity) {
        P = Q;
        return;
    }
    Fe z1z1, z2z2, u1, u2, s1, s2, h, r, t;
    F.sqr(z1z1, P.z);
    F.sqr(z2z2, Q.z);
    F.mul(u1, P.x, z2z2);
    F.mul(u2, Q.x, z1z1);
    F.mul(s1, P.y, Q.z);
    F.mul(s1, s1, z2z2);
    F.mul(s2, Q.y, P.z);
    F.mul(s2, s2, z1z1);
    F.sub(h, u2, u1);
    F.sub(r, s2, s1);
    if (F.isZero(h)) {
        if (F.isZero(r))
            dbl(F, P);
        else
            P.infinity = true;
        return;
    }
    Fe hh, hhh, v;
    F.sqr(hh, h);
    F.mul(hhh, h, hh);
    F.mul(v, u1, hh);
    F.sqr(t, r);
    F.sub(t, t, hhh);
    F.sub(t, t, v);
    F.sub(P.x, t, v); // X3 = R^2 - H^3 - 2 V
    F.sub(t, v, P.x);
    F.mul(t, r, t);
    F.mul(s1, s1, hhh);
    F.sub(P.y, t, s1); // Y3 = R (V - X3) - S1 H^3
    F.mul(t, P.z, Q.z);
    F.mul(P.z, t, h); // Z3 = Z1 Z2 H
}

// The signed window digits of a scalar (odd digits in -15 .. 15, most significant last); returns the
// number of digits.
std::size_t recode(const BigNum* k, int* digits, std::size_t room)
{
    u32 w[EC_MAX_WORDS + 2] = {};
    std::memcpy(w, k->words, k->length * sizeof(u32));
    const std::size_t n = EC_MAX_WORDS + 2;
    std::size_t count = 0;
    auto nonZero = [&] {
        for (std::size_t i = 0; i < n; ++i)
            if (w[i])
                return true;
        return false;
    };
    while (nonZero() && count < room) {
        int d = 0;
        if (w[0] & 1) {
            d = int(w[0] & 31);
            if (d >= 16)
                d -= 32;
            // w -= d
            if (d > 0) {
                const u32 dd[1] = {u32(d)};
                bnw::sub(w, w, n, dd, 1);
            } else {
                const u32 dd[1] = {u32(-d)};
                bnw::add(w, w, n, dd, 1);
            }
        }
        digits[count++] = d;
        for (std::size_t i = 0; i < n; ++i)
            w[i] = (w[i] >> 1) | (i + 1 < n ? w[i + 1] << 31 : 0);
    }
    return count;
}

// P, 3P, 5P, ..., 15P.
void oddMultiples(const Field& F, const JPoint& P, JPoint* table)
{
    JPoint twice = P;
    dbl(F, twice);
    table[0] = P;
    for (int i = 1; i < 8; ++i) {
        table[i] = table[i - 1];
        add(F, table[i], twice);
    }
}

// Adds the table entry of a digit (negated for a negative digit).
void addDigit(const Field& F, JPoint& acc, const JPoint* table, int d)
{
    if (d > 0) {
        add(F, acc, table[(d - 1) / 2]);
    } else if (d < 0) {
        JPoint neg = table[(-d - 1) / 2];
        if (!F.isZero(neg.y))
            bnw::sub(neg.y, F.f->p, F.f->n, neg.y, F.f->n);
        add(F, acc, neg);
    }
}

// A finite affine point as a Jacobian point in Montgomery form; false when a coordinate is not below p.
bool load(const Field& F, const BigNum* x, const BigNum* y, JPoint& P)
{
    const std::size_t n = F.f->n;
    if (x->length > n || y->length > n)
        return false;
    Fe ax = {}, ay = {};
    std::memcpy(ax, x->words, x->length * sizeof(u32));
    std::memcpy(ay, y->words, y->length * sizeof(u32));
    if (bnw::compare(ax, n, F.f->p, n) >= 0 || bnw::compare(ay, n, F.f->p, n) >= 0)
        return false;
    F.toMont(P.x, ax);
    F.toMont(P.y, ay);
    F.copy(P.z, F.f->one);
    P.infinity = false;
    return true;
}

// Converts the result to affine coordinates; -3014 at infinity.
int store(const Field& F, const JPoint& P, BigNum* rx, BigNum* ry)
{
    if (P.infinity || F.isZero(P.z))
        return ZT_ERR_INFINITY;
    Fe zi, zi2, t, out;
    F.invert(zi, P.z);
    F.sqr(zi2, zi);
    F.mul(t, P.x, zi2);
    F.fromMont(out, t);
    const std::size_t n = F.f->n;
    if (rx->capacity < n || ry->capacity < n)
        return ZT_ERR_CAPACITY;
    std::memcpy(rx->words, out, n * sizeof(u32));
    rx->length = u32(n);
    while (rx->length && !rx->words[rx->length - 1])
        --rx->length;
    rx->sign = 0;
    F.mul(zi2, zi2, zi);
    F.mul(t, P.y, zi2);
    F.fromMont(out, t);
    std::memcpy(ry->words, out, n * sizeof(u32));
    ry->length = u32(n);
    while (ry->length && !ry->words[ry->length - 1])
        --ry->length;
    ry->sign = 0;
    return ZT_OK;
}

bool negative(const BigNum* v)
{
    return v->sign && v->length;
}

constexpr std::size_t kMaxDigits = 32 * (EC_MAX_WORDS + 2);

} // namespace

// Sets up the field and the coefficients.
int ec_field_init(EcField* f, const BigNum* p, const BigNum* a, const BigNum* b)
{
    std::size_t n = p->length;
    while (n && !p->words[n - 1])
        --n;
    if (!n || n > EC_MAX_WORDS || !(p->words[0] & 1) || negative(a) || negative(b) || negative(p))
        return ZT_ERR_RANGE;
    std::memset(f, 0, sizeof(*f));
    f->n = n;
    std::memcpy(f->p, p->words, n * sizeof(u32));
    f->mprime = bnw::neg_inverse(p->words[0]);
    BigNum* t = bignum_new(u32(2 * n + 2));
    BigNum* big = bignum_new(u32(2 * n + 2));
    if (!t || !big) {
        bignum_free(t);
        bignum_free(big);
        return ZT_ERR_MEMORY;
    }
    int rc = bignum_shift_left(big, bignum_one_constant(), u32(64 * n));
    if (!rc)
        rc = bignum_mod(t, big, p);
    if (!rc)
        std::memcpy(f->rr, t->words, t->length * sizeof(u32));
    if (!rc)
        rc = bignum_shift_left(big, bignum_one_constant(), u32(32 * n));
    if (!rc)
        rc = bignum_mod(t, big, p);
    if (!rc)
        std::memcpy(f->one, t->words, t->length * sizeof(u32));
    Field F{f, {}};
    const BigNum* coefficients[2] = {a, b};
    u32* targets[2] = {f->a, f->b};
    for (int i = 0; i < 2 && !rc; ++i) {
        rc = bignum_mod(t, coefficients[i], p);
        if (!rc) {
            Fe plain = {};
            std::memcpy(plain, t->words, t->length * sizeof(u32));
            F.toMont(targets[i], plain);
        }
    }
    bignum_free(t);
    bignum_free(big);
    return rc;
}

// Whether y^2 = x^3 + a x + b with both coordinates below p.
bool ec_on_curve(const EcField* f, const BigNum* x, const BigNum* y)
{
    if (negative(x) || negative(y))
        return false;
    Field F{f, {}};
    JPoint P;
    if (!load(F, x, y, P))
        return false;
    Fe lhs, rhs, t;
    F.sqr(lhs, P.y);
    F.sqr(t, P.x);
    F.add(t, t, f->a);
    F.mul(rhs, t, P.x);
    F.add(rhs, rhs, f->b);
    return F.equal(lhs, rhs);
}

// k P with a signed window of width 4.
int ec_scalar_mul(const EcField* f, const BigNum* k, const BigNum* px, const BigNum* py, BigNum* rx, BigNum* ry)
{
    if (negative(k) || negative(px) || negative(py) || k->length > EC_MAX_WORDS)
        return ZT_ERR_RANGE;
    Field F{f, {}};
    JPoint P;
    if (!load(F, px, py, P))
        return ZT_ERR_RANGE;
    JPoint table[8];
    oddMultiples(F, P, table);
    int digits[kMaxDigits];
    const std::size_t count = recode(k, digits, kMaxDigits);
    JPoint acc{};
    acc.infinity = true;
    for (std::size_t i = count; i-- > 0;) {
        dbl(F, acc);
        addDigit(F, acc, table, digits[i]);
    }
    return store(F, acc, rx, ry);
}

// k1 P1 + k2 P2 with shared doublings.
int ec_joint_mul(const EcField* f, const BigNum* k1, const BigNum* p1x, const BigNum* p1y, const BigNum* k2,
                 const BigNum* p2x, const BigNum* p2y, BigNum* rx, BigNum* ry)
{
    if (negative(k1) || negative(k2) || negative(p1x) || negative(p1y) || negative(p2x) || negative(p2y) ||
        k1->length > EC_MAX_WORDS || k2->length > EC_MAX_WORDS)
        return ZT_ERR_ARITH;
    Field F{f, {}};
    JPoint P1, P2;
    if (!load(F, p1x, p1y, P1) || !load(F, p2x, p2y, P2))
        return ZT_ERR_ARITH;
    JPoint t1[8], t2[8];
    oddMultiples(F, P1, t1);
    oddMultiples(F, P2, t2);
    int d1[kMaxDigits] = {}, d2[kMaxDigits] = {};
    const std::size_t c1 = recode(k1, d1, kMaxDigits), c2 = recode(k2, d2, kMaxDigits);
    JPoint acc{};
    acc.infinity = true;
    for (std::size_t i = (c1 > c2 ? c1 : c2); i-- > 0;) {
        dbl(F, acc);
        addDigit(F, acc, t1, d1[i]);
        addDigit(F, acc, t2, d2[i]);
    }
    return store(F, acc, rx, ry);
}

} // namespace zantor
