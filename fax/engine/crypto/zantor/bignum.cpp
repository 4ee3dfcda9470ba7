// Multi-precision arithmetic on 32-bit words. Temporaries live in a small stack buffer when they
// fit and in one heap block otherwise, freed before each operation returns.
#include "zantor/bignum.h"

#include "zantor/bignum_words.h"

#include "zantor/codes.h"
#include "zantor/random_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zantor {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Zeroed scratch words: on the stack up to a few hundred words, else one heap block.
class Words {
public:
    explicit Words(std::size_t n) : n_(n ? n : 1)
    {
        if (n_ <= kInline) {
            p_ = inline_;
        } else {
            p_ = static_cast<u32*>(std::calloc(n_, sizeof(u32)));
            return;
        }
        std::memset(p_, 0, n_ * sizeof(u32));
    }
    ~Words()
    {
        if (p_ && p_ != inline_) {
            ZTWipe(p_, n_ * sizeof(u32));
            std::free(p_);
        }
    }
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;
    bool ok() const { return p_ != nullptr; }
    u32* data() { return p_; }

private:
    static constexpr std::size_t kInline = 200;
    std::size_t n_;
    u32* p_ = nullptr;
    u32 inline_[kInline];
};

// Trimmed word count of an array.
inline std::size_t trimmed(const u32* w, std::size_t n)
{
    while (n && w[n - 1] == 0)
        --n;
    return n;
}

// Stores a magnitude (trimmed) with a sign; -3015 when it does not fit.
int assign(BigNum* r, const u32* w, std::size_t n, u32 sign)
{
    n = trimmed(w, n);
    if (n > r->capacity)
        return ZT_ERR_CAPACITY;
    if (n)
        std::memmove(r->words, w, n * sizeof(u32));
    r->length = u32(n);
    r->sign = n ? sign : 0;
    return ZT_OK;
}

// r[0..la) = a + b (la >= lb); returns the carry.
u32 addWords(u32* r, const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    u64 c = 0;
    std::size_t i = 0;
    for (; i < lb; ++i) {
        c += u64(a[i]) + b[i];
        r[i] = u32(c);
        c >>= 32;
    }
    for (; i < la; ++i) {
        c += a[i];
        r[i] = u32(c);
        c >>= 32;
    }
    return u32(c);
}

// r[0..la) = a - b (la >= lb); returns the borrow.
u32 subWords(u32* r, const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    u32 borrow = 0;
    std::size_t i = 0;
    for (; i < lb; ++i) {
        const u64 d = u64(a[i]) - b[i] - borrow;
        r[i] = u32(d);
        borrow = u32(d >> 63);
    }
    for (; i < la; ++i) {
        const u64 d = u64(a[i]) - borrow;
        r[i] = u32(d);
        borrow = u32(d >> 63);
    }
    return borrow;
}

// r[0..n) += a[0..n) * w; returns the carry.
inline u32 mulAddWord(u32* r, const u32* a, std::size_t n, u32 w)
{
    u64 c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c += u64(a[i]) * w + r[i];
        r[i] = u32(c);
        c >>= 32;
    }
    return u32(c);
}

// r[0..n) -= a[0..n) * w; returns the borrow.
inline u32 mulSubWord(u32* r, const u32* a, std::size_t n, u32 w)
{
    u64 carry = 0;
    u32 borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        carry += u64(a[i]) * w;
        const u64 d = u64(r[i]) - u32(carry) - borrow;
        r[i] = u32(d);
        borrow = u32(d >> 63);
        carry >>= 32;
    }
    return u32(carry) + borrow;
}

// Schoolbook product into a zeroed r of la + lb words.
void mulWords(u32* r, const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    for (std::size_t j = 0; j < lb; ++j)
        r[j + la] = mulAddWord(r + j, a, la, b[j]);
}

// Squaring into a zeroed r of 2n words.
void sqrWords(u32* r, const u32* a, std::size_t n)
{
    // the cross products once, doubled, then the squares
    for (std::size_t i = 0; i + 1 < n; ++i)
        r[i + n] = mulAddWord(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    u32 top = 0;
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const u32 w = r[i];
        r[i] = (w << 1) | top;
        top = w >> 31;
    }
    u64 c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u64 sq = u64(a[i]) * a[i];
        c += u64(r[2 * i]) + u32(sq);
        r[2 * i] = u32(c);
        c >>= 32;
        c += u64(r[2 * i + 1]) + (sq >> 32);
        r[2 * i + 1] = u32(c);
        c >>= 32;
    }
}

// Compares magnitudes of any lengths.
int compareWords(const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    la = trimmed(a, la);
    lb = trimmed(b, lb);
    if (la != lb)
        return la > lb ? 1 : -1;
    for (std::size_t i = la; i-- > 0;)
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    return 0;
}

// Shifts n words left by 1 to 31 bits in place; returns the bits shifted out.
u32 shiftLeftBits(u32* w, std::size_t n, unsigned bits)
{
    u32 out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u32 v = w[i];
        w[i] = (v << bits) | out;
        out = v >> (32 - bits);
    }
    return out;
}

// Shifts n words right by 1 to 31 bits in place; returns the bits shifted out.
u32 shiftRightBits(u32* w, std::size_t n, unsigned bits)
{
    u32 in = 0;
    for (std::size_t i = n; i-- > 0;) {
        const u32 v = w[i];
        w[i] = (v >> bits) | in;
        in = v << (32 - bits);
    }
    return in;
}

// Long division (Knuth's algorithm D with 32-bit digits) of magnitudes, lb >= 1 with b's top word
// non-zero and la >= lb: q gets la - lb + 1 words (may be null), rem gets lb words (may be null).
// Returns -3001 when the working copies cannot be allocated.
int divideWords(u32* q, u32* rem, const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    if (lb == 1) {
        u64 r = 0;
        for (std::size_t i = la; i-- > 0;) {
            const u64 cur = (r << 32) | a[i];
            if (q)
                q[i] = u32(cur / b[0]);
            r = cur % b[0];
        }
        if (rem)
            rem[0] = u32(r);
        return ZT_OK;
    }
    Words work(la + 1 + lb);
    if (!work.ok())
        return ZT_ERR_MEMORY;
    u32* u = work.data();
    u32* v = u + la + 1;
    std::memcpy(u, a, la * sizeof(u32));
    std::memcpy(v, b, lb * sizeof(u32));
    const unsigned z = unsigned(__builtin_clz(b[lb - 1]));
    if (z) {
        u[la] = shiftLeftBits(u, la, z);
        shiftLeftBits(v, lb, z);
    }
    const u64 v1 = v[lb - 1], v2 = v[lb - 2];
    for (std::size_t j = la - lb + 1; j-- > 0;) {
        const u64 num = (u64(u[j + lb]) << 32) | u[j + lb - 1];
        u64 qhat = num / v1, rhat = num % v1;
        while (qhat > 0xffffffffu || qhat * v2 > ((rhat << 32) | u[j + lb - 2])) {
            --qhat;
            rhat += v1;
            if (rhat > 0xffffffffu)
                break;
        }
        const u32 borrow = mulSubWord(u + j, v, lb, u32(qhat));
        const u32 top = u[j + lb];
        u[j + lb] = top - borrow;
        if (top < borrow) {
            --qhat;
            u[j + lb] += addWords(u + j, u + j, lb, v, lb);
        }
        if (q)
            q[j] = u32(qhat);
    }
    if (rem) {
        if (z)
            shiftRightBits(u, lb, z);
        std::memcpy(rem, u, lb * sizeof(u32));
    }
    return ZT_OK;
}

// The remainder of a magnitude by m into r (lm words); a below m is copied.
int remainderWords(u32* r, const u32* a, std::size_t la, const u32* m, std::size_t lm)
{
    la = trimmed(a, la);
    if (compareWords(a, la, m, lm) < 0) {
        std::memset(r, 0, lm * sizeof(u32));
        std::memcpy(r, a, la * sizeof(u32));
        return ZT_OK;
    }
    return divideWords(nullptr, r, a, la, m, lm);
}

// -m^-1 mod 2^32 of an odd word.
u32 negInverseWord(u32 m0)
{
    u32 inv = m0; // correct to 3 bits for odd m0
    for (int i = 0; i < 5; ++i)
        inv *= 2 - m0 * inv;
    return 0u - inv;
}

// Montgomery reduction of t (lt words, lt <= 2n) modulo the n-word m into r (n words, below m).
// `work` has 2n + 2 words.
void reduceWords(u32* r, const u32* t, std::size_t lt, const u32* m, std::size_t n, u32 mprime, u32* work)
{
    std::memset(work, 0, (2 * n + 2) * sizeof(u32));
    std::memcpy(work, t, lt * sizeof(u32));
    for (std::size_t i = 0; i < n; ++i) {
        const u32 u = work[i] * mprime;
        u32 c = mulAddWord(work + i, m, n, u);
        for (std::size_t k = i + n; c && k < 2 * n + 2; ++k) {
            const u64 s = u64(work[k]) + c;
            work[k] = u32(s);
            c = u32(s >> 32);
        }
    }
    u32* res = work + n;
    if (res[n] || compareWords(res, n, m, n) >= 0)
        subWords(res, res, n + 1, m, n);
    std::memcpy(r, res, n * sizeof(u32));
}

// r = a b R^-1 mod m on n-word arrays (a, b below m); `work` has 4n + 2 words.
void montMulWords(u32* r, const u32* a, const u32* b, const u32* m, std::size_t n, u32 mprime, u32* work)
{
    u32* prod = work + 2 * n + 2;
    std::memset(prod, 0, 2 * n * sizeof(u32));
    if (a == b)
        sqrWords(prod, a, n);
    else
        mulWords(prod, a, n, b, n);
    reduceWords(r, prod, 2 * n, m, n, mprime, work);
}

// Words of a number padded with zeros to n words.
void padded(u32* out, const BigNum* a, std::size_t n)
{
    std::memset(out, 0, n * sizeof(u32));
    std::memcpy(out, a->words, std::min<std::size_t>(a->length, n) * sizeof(u32));
}

struct Constant {
    BigNum n;
    u32 w[1];
};

Constant g_zero = {{0, 0, 1, g_zero.w}, {0}};
Constant g_one = {{0, 1, 1, g_one.w}, {1}};

} // namespace

namespace bnw {

u32 add(u32* r, const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    return addWords(r, a, la, b, lb);
}

u32 sub(u32* r, const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    return subWords(r, a, la, b, lb);
}

int compare(const u32* a, std::size_t la, const u32* b, std::size_t lb)
{
    return compareWords(a, la, b, lb);
}

u32 neg_inverse(u32 m0)
{
    return negInverseWord(m0);
}

void mont_mul(u32* r, const u32* a, const u32* b, const u32* m, std::size_t n, u32 mprime, u32* work)
{
    montMulWords(r, a, b, m, n, mprime, work);
}

} // namespace bnw

// Bytes that a number of `capacity` words takes.
std::size_t bignum_size(std::uint32_t capacity)
{
    // rounded up so that numbers carved one after another out of a block stay aligned
    const std::size_t size = sizeof(BigNum) + std::size_t(capacity) * sizeof(u32);
    return (size + alignof(BigNum) - 1) / alignof(BigNum) * alignof(BigNum);
}

// A zeroed number in one allocation.
BigNum* bignum_new(std::uint32_t capacity)
{
    void* memory = ZTMalloc(bignum_size(capacity));
    return memory ? bignum_init(memory, capacity) : nullptr;
}

// A zeroed number inside caller memory.
BigNum* bignum_init(void* memory, std::uint32_t capacity)
{
    std::memset(memory, 0, bignum_size(capacity));
    BigNum* n = static_cast<BigNum*>(memory);
    n->capacity = capacity;
    n->words = reinterpret_cast<u32*>(static_cast<unsigned char*>(memory) + sizeof(BigNum));
    return n;
}

// Frees a number.
void bignum_free(BigNum* n)
{
    if (n)
        ZTWipe(n->words, n->capacity * sizeof(u32));
    ZTFree(n);
}

const BigNum* bignum_zero_constant()
{
    return &g_zero.n;
}

const BigNum* bignum_one_constant()
{
    return &g_one.n;
}

// Sign 0, length 0, every word 0.
void bignum_zero(BigNum* n)
{
    n->sign = 0;
    n->length = 0;
    std::memset(n->words, 0, n->capacity * sizeof(u32));
}

// n = w.
int bignum_set_word(BigNum* n, std::uint32_t w)
{
    return assign(n, &w, 1, 0);
}

// Copies sign, length and the used words; words above the length are left as they were.
int bignum_copy(BigNum* dst, const BigNum* src)
{
    if (dst == src)
        return ZT_OK;
    if (src->length > dst->capacity)
        return ZT_ERR_CAPACITY;
    std::memmove(dst->words, src->words, src->length * sizeof(u32));
    dst->length = u32(trimmed(dst->words, src->length));
    dst->sign = dst->length ? src->sign : 0;
    return ZT_OK;
}

// 1, 0 or -1 comparing absolute values.
int bignum_compare_magnitude(const BigNum* a, const BigNum* b)
{
    return compareWords(a->words, a->length, b->words, b->length);
}

// Signed comparison.
int bignum_compare(const BigNum* a, const BigNum* b)
{
    const bool na = a->sign && a->length, nb = b->sign && b->length;
    if (na != nb)
        return na ? -1 : 1;
    const int m = bignum_compare_magnitude(a, b);
    return na ? -m : m;
}

// 32 (length - 1) + the significant bits of the top word.
std::uint32_t bignum_bit_length(const BigNum* a)
{
    const std::size_t n = trimmed(a->words, a->length);
    if (!n)
        return 0;
    return u32(32 * (n - 1) + (32 - __builtin_clz(a->words[n - 1])));
}

bool bignum_is_zero(const BigNum* a)
{
    return trimmed(a->words, a->length) == 0;
}

bool bignum_is_odd(const BigNum* a)
{
    return a->length && (a->words[0] & 1);
}

// r = a * 2^k with the sign of a.
int bignum_shift_left(BigNum* r, const BigNum* a, std::uint32_t k)
{
    const std::size_t la = trimmed(a->words, a->length);
    if (!la) {
        r->length = 0;
        r->sign = 0;
        return ZT_OK;
    }
    const std::size_t shift = k / 32, n = la + shift + 1;
    Words t(n);
    if (!t.ok())
        return ZT_ERR_ARITH;
    std::memcpy(t.data() + shift, a->words, la * sizeof(u32));
    if (k % 32)
        t.data()[n - 1] = shiftLeftBits(t.data() + shift, la, k % 32);
    return assign(r, t.data(), n, a->sign);
}

// r = |a| >> k with the sign of a.
int bignum_shift_right(BigNum* r, const BigNum* a, std::uint32_t k)
{
    const std::size_t la = trimmed(a->words, a->length), shift = k / 32;
    if (shift >= la) {
        r->length = 0;
        r->sign = 0;
        return ZT_OK;
    }
    const std::size_t n = la - shift;
    Words t(n);
    if (!t.ok())
        return ZT_ERR_ARITH;
    std::memcpy(t.data(), a->words + shift, n * sizeof(u32));
    if (k % 32)
        shiftRightBits(t.data(), n, k % 32);
    return assign(r, t.data(), n, a->sign);
}

namespace {

// r = (sa a) + (sb b) for signs sa, sb.
int addSigned(BigNum* r, const BigNum* a, u32 sa, const BigNum* b, u32 sb)
{
    const std::size_t la = trimmed(a->words, a->length), lb = trimmed(b->words, b->length);
    const std::size_t n = (la > lb ? la : lb) + 1;
    Words t(n);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    if (sa == sb) {
        if (la >= lb)
            t.data()[n - 1] = addWords(t.data(), a->words, la, b->words, lb);
        else
            t.data()[n - 1] = addWords(t.data(), b->words, lb, a->words, la);
        return assign(r, t.data(), n, sa);
    }
    const int c = compareWords(a->words, la, b->words, lb);
    if (c == 0)
        return assign(r, t.data(), 0, 0);
    if (c > 0) {
        subWords(t.data(), a->words, la, b->words, lb);
        return assign(r, t.data(), la, sa);
    }
    subWords(t.data(), b->words, lb, a->words, la);
    return assign(r, t.data(), lb, sb);
}

} // namespace

// Signed sum.
int bignum_add(BigNum* r, const BigNum* a, const BigNum* b)
{
    return addSigned(r, a, a->sign, b, b->sign);
}

// Signed difference; a - a gives zero.
int bignum_sub(BigNum* r, const BigNum* a, const BigNum* b)
{
    if (a == b) {
        r->length = 0;
        r->sign = 0;
        return ZT_OK;
    }
    return addSigned(r, a, a->sign, b, b->sign ^ 1u);
}

// Schoolbook product with sign(a) XOR sign(b).
int bignum_mul(BigNum* r, const BigNum* a, const BigNum* b)
{
    const std::size_t la = trimmed(a->words, a->length), lb = trimmed(b->words, b->length);
    if (!la || !lb) {
        r->length = 0;
        r->sign = 0;
        return ZT_OK;
    }
    Words t(la + lb);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    if (a == b)
        sqrWords(t.data(), a->words, la);
    else
        mulWords(t.data(), a->words, la, b->words, lb);
    return assign(r, t.data(), la + lb, a->sign ^ b->sign);
}

// Truncated division.
int bignum_divmod(BigNum* q, BigNum* rem, const BigNum* a, const BigNum* m)
{
    if (!q && !rem)
        return ZT_ERR_RANGE;
    const std::size_t la = trimmed(a->words, a->length), lm = trimmed(m->words, m->length);
    if (!lm)
        return ZT_ERR_RANGE;
    if (compareWords(a->words, la, m->words, lm) < 0) {
        const u32 sign = a->sign;
        if (rem && rem != a) {
            if (int rc = assign(rem, a->words, la, sign))
                return rc;
        }
        if (q) {
            q->length = 0;
            q->sign = 0;
        }
        return ZT_OK;
    }
    Words t((la - lm + 1) + lm);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    u32* qw = t.data();
    u32* rw = qw + (la - lm + 1);
    if (int rc = divideWords(qw, rw, a->words, la, m->words, lm))
        return rc;
    const u32 qs = a->sign ^ m->sign, rs = a->sign;
    if (q)
        if (int rc = assign(q, qw, la - lm + 1, qs))
            return rc;
    if (rem)
        if (int rc = assign(rem, rw, lm, rs))
            return rc;
    return ZT_OK;
}

// |a| mod m with the sign of m; a copy of a when |a| < |m|.
int bignum_mod(BigNum* r, const BigNum* a, const BigNum* m)
{
    const std::size_t la = trimmed(a->words, a->length), lm = trimmed(m->words, m->length);
    if (!lm)
        return ZT_ERR_RANGE;
    if (compareWords(a->words, la, m->words, lm) < 0)
        return bignum_copy(r, a);
    Words t(lm);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    if (int rc = divideWords(nullptr, t.data(), a->words, la, m->words, lm))
        return rc;
    return assign(r, t.data(), lm, m->sign);
}

namespace {

// The magnitude of a reduced modulo m into lm words.
int reduced(u32* out, const BigNum* a, const BigNum* m, std::size_t lm)
{
    return remainderWords(out, a->words, a->length, m->words, lm);
}

} // namespace

// (a + b) mod m, operands reduced first.
int bignum_mod_add(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m)
{
    const std::size_t lm = trimmed(m->words, m->length);
    if (!lm)
        return ZT_ERR_RANGE;
    Words t(3 * lm + 1);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    u32* x = t.data();
    u32* y = x + lm;
    u32* s = y + lm;
    if (int rc = reduced(x, a, m, lm))
        return rc;
    if (int rc = reduced(y, b, m, lm))
        return rc;
    s[lm] = addWords(s, x, lm, y, lm);
    if (s[lm] || compareWords(s, lm, m->words, lm) >= 0)
        subWords(s, s, lm + 1, m->words, lm);
    return assign(r, s, lm, 0);
}

// a - b, or m + a - b when a < b, operands reduced first.
int bignum_mod_sub(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m)
{
    const std::size_t lm = trimmed(m->words, m->length);
    if (!lm)
        return ZT_ERR_RANGE;
    Words t(3 * lm);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    u32* x = t.data();
    u32* y = x + lm;
    u32* s = y + lm;
    if (int rc = reduced(x, a, m, lm))
        return rc;
    if (int rc = reduced(y, b, m, lm))
        return rc;
    if (subWords(s, x, lm, y, lm))
        addWords(s, s, lm, m->words, lm);
    return assign(r, s, lm, 0);
}

// (a b) mod m with sign(a) XOR sign(b).
int bignum_mod_mul(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m)
{
    const std::size_t la = trimmed(a->words, a->length), lb = trimmed(b->words, b->length);
    const std::size_t lm = trimmed(m->words, m->length);
    if (!lm)
        return ZT_ERR_RANGE;
    Words t(la + lb + lm + 1);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    u32* p = t.data();
    u32* rem = p + la + lb + 1;
    if (la && lb)
        mulWords(p, a->words, la, b->words, lb);
    if (int rc = remainderWords(rem, p, la + lb, m->words, lm))
        return rc;
    return assign(r, rem, lm, a->sign ^ b->sign);
}

// a^-1 mod m with alternating non-negative coefficients.
int bignum_mod_inverse(BigNum* r, const BigNum* a, const BigNum* m)
{
    if (a->sign && a->length)
        return ZT_ERR_NEGATIVE;
    const std::size_t lm = trimmed(m->words, m->length);
    if (!lm)
        return ZT_ERR_RANGE;
    const u32 cap = u32(2 * lm + 2);
    unsigned char* block = static_cast<unsigned char*>(ZTMalloc(6 * bignum_size(cap)));
    if (!block)
        return ZT_ERR_MEMORY;
    BigNum* p = bignum_init(block, cap);
    BigNum* q = bignum_init(block + bignum_size(cap), cap);
    BigNum* rr = bignum_init(block + 2 * bignum_size(cap), cap);
    BigNum* s = bignum_init(block + 3 * bignum_size(cap), cap);
    BigNum* quo = bignum_init(block + 4 * bignum_size(cap), cap);
    BigNum* rem = bignum_init(block + 5 * bignum_size(cap), cap);
    int rc = ZT_OK;
    bool found = false;
    auto done = [&](int code) {
        ZTWipe(block, 6 * bignum_size(cap));
        ZTFree(block);
        return code;
    };
    if ((rc = assign(p, m->words, lm, 0)) || (rc = reduced(q->words, a, m, lm)))
        return done(rc);
    q->length = u32(trimmed(q->words, lm));
    bignum_set_word(s, 1);
    while (!bignum_is_zero(q)) {
        if (q->length == 1 && q->words[0] == 1) {
            rc = bignum_copy(r, s);
            found = true;
            break;
        }
        if ((rc = bignum_divmod(quo, rem, p, q)) || (rc = bignum_copy(p, rem)) || (rc = bignum_mul(quo, quo, s)) ||
            (rc = bignum_add(rr, rr, quo)))
            break;
        if (bignum_is_zero(p))
            break;
        if (p->length == 1 && p->words[0] == 1) {
            rc = assign(quo, m->words, lm, 0);
            if (!rc)
                rc = bignum_sub(r, quo, rr);
            found = true;
            break;
        }
        if ((rc = bignum_divmod(quo, rem, q, p)) || (rc = bignum_copy(q, rem)) || (rc = bignum_mul(quo, quo, rr)) ||
            (rc = bignum_add(s, s, quo)))
            break;
    }
    if (rc)
        return done(rc);
    if (!found) {
        r->length = 0;
        r->sign = 0;
        return done(ZT_ERR_NO_INVERSE);
    }
    return done(ZT_OK);
}

// 0 when gcd(a, b) = 1.
int bignum_gcd_is_one(const BigNum* a, const BigNum* b)
{
    std::size_t la = trimmed(a->words, a->length), lb = trimmed(b->words, b->length);
    const std::size_t n = (la > lb ? la : lb);
    Words t(3 * n + 3);
    if (!t.ok())
        return ZT_ERR_ARITH;
    u32* x = t.data();
    u32* y = x + n + 1;
    u32* z = y + n + 1;
    const bool aFirst = compareWords(a->words, la, b->words, lb) >= 0;
    std::memcpy(x, (aFirst ? a : b)->words, (aFirst ? la : lb) * sizeof(u32));
    std::memcpy(y, (aFirst ? b : a)->words, (aFirst ? lb : la) * sizeof(u32));
    std::size_t lx = aFirst ? la : lb, ly = aFirst ? lb : la;
    while (ly) {
        if (divideWords(nullptr, z, x, lx, y, ly))
            return ZT_ERR_ARITH;
        std::memcpy(x, y, ly * sizeof(u32));
        lx = ly;
        std::memcpy(y, z, ly * sizeof(u32));
        ly = trimmed(y, ly);
    }
    return (lx == 1 && x[0] == 1) ? ZT_OK : ZT_ERR_ARITH;
}

// base^e mod m, left to right over the bits of e through Montgomery products.
int bignum_mod_exp(BigNum* r, const BigNum* base, const BigNum* e, const BigNum* m)
{
    const std::size_t n = trimmed(m->words, m->length);
    if (!n || !(m->words[0] & 1))
        return ZT_ERR_NO_INVERSE;
    Words t(4 * n + 2 + 4 * n);
    if (!t.ok())
        return ZT_ERR_MEMORY;
    u32* work = t.data();
    u32* x = work + 4 * n + 2;
    u32* b = x + n;
    u32* rr = b + n;
    u32* tmp = rr + n;
    const u32 mprime = negInverseWord(m->words[0]);
    // R^2 mod m
    {
        Words big(2 * n + 1);
        if (!big.ok())
            return ZT_ERR_MEMORY;
        big.data()[2 * n] = 1;
        if (int rc = remainderWords(rr, big.data(), 2 * n + 1, m->words, n))
            return rc;
    }
    if (int rc = remainderWords(tmp, base->words, base->length, m->words, n))
        return rc;
    montMulWords(b, tmp, rr, m->words, n, mprime, work);
    std::memset(tmp, 0, n * sizeof(u32));
    tmp[0] = 1;
    montMulWords(x, tmp, rr, m->words, n, mprime, work);
    const u32 bits = bignum_bit_length(e);
    for (u32 i = bits; i-- > 0;) {
        montMulWords(x, x, x, m->words, n, mprime, work);
        if ((e->words[i / 32] >> (i % 32)) & 1)
            montMulWords(x, x, b, m->words, n, mprime, work);
    }
    reduceWords(x, x, n, m->words, n, mprime, work);
    return assign(r, x, n, 0);
}

// A random number below 2^bits.
int bignum_random(BigNum* r, std::uint32_t bits)
{
    const std::size_t n = (bits + 31) / 32;
    if (n > r->capacity)
        return ZT_ERR_CAPACITY;
    if (n && crypto_random_bytes(reinterpret_cast<std::uint8_t*>(r->words), n * sizeof(u32)))
        return ZT_ERR_ARITH;
    if (bits % 32)
        r->words[n - 1] &= (1u << (bits % 32)) - 1;
    r->length = u32(trimmed(r->words, n));
    r->sign = 0;
    return ZT_OK;
}

namespace {

// The trial constants: n mod c, then gcd(c, n mod c) must be 1.
const u32 kTrial[19] = {0xC8E15F2A, 0x16FA4227, 0x87B81DA9, 0xDA38C071, 0xFDB17C23, 0xFE5E796B, 0xC7E4CBF5,
                        0x7EB0F0B1, 0xB72EFC93, 0xF46CEE57, 0x80B2C2BB, 0x34A77199, 0x447D1BD5, 0xEA4C7C31,
                        0xF046D45B, 0xFF55A7BF, 0x9B287041, 0x85663BEF, 0x7856625B};

u32 gcdWord(u32 a, u32 b)
{
    while (b) {
        const u32 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace

// Trial gcds and Miller-Rabin rounds.
int bignum_is_probable_prime(const BigNum* n, int rounds)
{
    const std::size_t len = trimmed(n->words, n->length);
    if (!len || !(n->words[0] & 1))
        return ZT_ERR_RANGE;
    if (len == 1 && n->words[0] == 1)
        return ZT_ERR_RANGE;
    for (u32 c : kTrial) {
        if (!c)
            break;
        u64 rem = 0;
        for (std::size_t i = len; i-- > 0;)
            rem = ((rem << 32) | n->words[i]) % c;
        if (gcdWord(c, u32(rem)) != 1)
            return ZT_ERR_RANGE;
    }
    const u32 cap = u32(2 * len + 2);
    unsigned char* block = static_cast<unsigned char*>(ZTMalloc(5 * bignum_size(cap)));
    if (!block)
        return ZT_ERR_MEMORY;
    BigNum* nm1 = bignum_init(block, cap);
    BigNum* d = bignum_init(block + bignum_size(cap), cap);
    BigNum* w = bignum_init(block + 2 * bignum_size(cap), cap);
    BigNum* x = bignum_init(block + 3 * bignum_size(cap), cap);
    BigNum* two = bignum_init(block + 4 * bignum_size(cap), cap);
    auto done = [&](int code) {
        ZTFree(block);
        return code;
    };
    bignum_sub(nm1, n, bignum_one_constant());
    u32 j = 0;
    while (!((nm1->words[j / 32] >> (j % 32)) & 1))
        ++j;
    bignum_shift_right(d, nm1, j);
    bignum_set_word(two, 2);
    const u32 bits = bignum_bit_length(n);
    for (int round = 0; round < rounds; ++round) {
        // a witness in 2 .. n - 2, the top word reduced modulo n's top word
        do {
            if (int rc = bignum_random(w, bits))
                return done(rc);
            if (w->length == len) {
                w->words[len - 1] %= n->words[len - 1];
                w->length = u32(trimmed(w->words, len));
            }
        } while (bignum_compare(w, two) < 0 || bignum_compare(w, nm1) >= 0);
        if (int rc = bignum_mod_exp(x, w, d, n))
            return done(rc);
        if ((x->length == 1 && x->words[0] == 1) || bignum_compare(x, nm1) == 0)
            continue;
        bool passed = false;
        for (u32 k = 1; k < j; ++k) {
            if (int rc = bignum_mod_mul(x, x, x, n))
                return done(rc);
            if (bignum_compare(x, nm1) == 0) {
                passed = true;
                break;
            }
            if (x->length == 1 && x->words[0] == 1)
                break;
        }
        if (!passed)
            return done(ZT_ERR_RANGE);
    }
    return done(ZT_OK);
}

// Big-endian bytes to a number.
int bignum_from_bytes(const std::uint8_t* bytes, std::size_t count, BigNum* r)
{
    while (count && *bytes == 0) {
        ++bytes;
        --count;
    }
    const std::size_t n = (count + 3) / 4;
    if (n > r->capacity)
        return ZT_ERR_CAPACITY;
    for (std::size_t i = 0; i < n; ++i)
        r->words[i] = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = 8 * (count - 1 - i);
        r->words[bit / 32] |= u32(bytes[i]) << (bit % 32);
    }
    r->length = u32(n);
    r->sign = 0;
    return ZT_OK;
}

// Significant bytes of the magnitude.
std::size_t bignum_byte_length(const BigNum* a)
{
    return (bignum_bit_length(a) + 7) / 8;
}

// Exactly `count` bytes, checked.
int bignum_to_bytes(const BigNum* a, std::size_t count, std::uint8_t* out)
{
    if (!a || !out)
        return ZT_ERR_NULL;
    if (a->sign && a->length)
        return ZT_ERR_RANGE;
    if (bignum_byte_length(a) > count)
        return ZT_ERR_CAPACITY;
    bignum_to_bytes_fixed(a, count, out);
    return ZT_OK;
}

// The low `count` bytes big-endian, without a size check.
void bignum_to_bytes_fixed(const BigNum* a, std::size_t count, std::uint8_t* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = 8 * i;
        const u32 w = bit / 32 < a->length ? a->words[bit / 32] : 0;
        out[count - 1 - i] = std::uint8_t(w >> (bit % 32));
    }
}

// A context with numbers of `capacity` words.
MontgomeryContext* montgomery_new(std::uint32_t capacity)
{
    const std::size_t size = sizeof(MontgomeryContext) + 2 * bignum_size(capacity);
    unsigned char* block = static_cast<unsigned char*>(ZTMalloc(size));
    if (!block)
        return nullptr;
    MontgomeryContext* ctx = reinterpret_cast<MontgomeryContext*>(block);
    ctx->rr = bignum_init(block + sizeof(MontgomeryContext), capacity);
    ctx->m = bignum_init(block + sizeof(MontgomeryContext) + bignum_size(capacity), capacity);
    return ctx;
}

void montgomery_free(MontgomeryContext* ctx)
{
    ZTFree(ctx);
}

// Sets up the context for an odd modulus.
int montgomery_init(MontgomeryContext* ctx, const BigNum* m)
{
    if (!ctx || !m)
        return ZT_ERR_RANGE;
    const std::size_t n = trimmed(m->words, m->length);
    if (!n || !(m->words[0] & 1))
        return ZT_ERR_NO_INVERSE;
    if (ctx->m->length && bignum_compare(ctx->m, m) == 0)
        return ZT_OK;
    if (n > ctx->m->capacity)
        return ZT_ERR_CAPACITY;
    if (int rc = bignum_copy(ctx->m, m))
        return rc;
    ctx->m->sign = 0;
    ctx->rbits = u32(32 * n);
    ctx->mprime = negInverseWord(m->words[0]);
    Words big(2 * n + 1 + n);
    if (!big.ok())
        return ZT_ERR_MEMORY;
    big.data()[2 * n] = 1;
    u32* rem = big.data() + 2 * n + 1;
    if (int rc = remainderWords(rem, big.data(), 2 * n + 1, m->words, n))
        return rc;
    return assign(ctx->rr, rem, n, 0);
}

// r = t R^-1 mod m.
int montgomery_reduce(BigNum* r, const BigNum* t, const MontgomeryContext* ctx)
{
    const std::size_t n = ctx->m->length;
    if (!n || ctx->rbits < 32) {
        r->length = 0;
        r->sign = 0;
        return ZT_OK;
    }
    std::size_t lt = trimmed(t->words, t->length);
    Words w(4 * n + 2 + 2 * n + n);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    u32* work = w.data();
    u32* in = work + 2 * n + 2;
    u32* out = in + 2 * n;
    if (lt > 2 * n) { // reduce modulo m first so that the input fits the window
        if (int rc = remainderWords(in, t->words, lt, ctx->m->words, n))
            return rc;
        lt = n;
    } else {
        std::memcpy(in, t->words, lt * sizeof(u32));
    }
    reduceWords(out, in, lt, ctx->m->words, n, ctx->mprime, work);
    return assign(r, out, n, t->sign ^ ctx->m->sign);
}

// r = a b R^-1 mod m.
int montgomery_mul(BigNum* r, const BigNum* a, const BigNum* b, const MontgomeryContext* ctx)
{
    const std::size_t n = ctx->m->length;
    if (!n)
        return ZT_ERR_RANGE;
    Words w(4 * n + 2 + 3 * n);
    if (!w.ok())
        return ZT_ERR_MEMORY;
    u32* work = w.data();
    u32* x = work + 4 * n + 2;
    u32* y = x + n;
    u32* out = y + n;
    if (a->length > n || b->length > n) { // operands at or above R are reduced modulo m first
        if (int rc = remainderWords(x, a->words, a->length, ctx->m->words, n))
            return rc;
        if (int rc = remainderWords(y, b->words, b->length, ctx->m->words, n))
            return rc;
    } else {
        padded(x, a, n);
        padded(y, b, n);
    }
    montMulWords(out, x, a == b ? x : y, ctx->m->words, n, ctx->mprime, work);
    return assign(r, out, n, a->sign ^ b->sign);
}

} // namespace zantor
