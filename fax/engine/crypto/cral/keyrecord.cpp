// The record layouts described as header words and length-prefixed values, and the serializers,
// comparisons and splitting that walk those descriptions.
#include "cral/keyrecord.h"

#include "zantor/codes.h"
#include "zantor/lcg.h"

#include <cstring>

namespace cral {

namespace {

struct ValueRef {
    std::uint32_t* length;
    std::uint8_t* bytes;
    std::uint32_t capacity;
    bool privatePart;
};

struct Layout {
    int headerCount = 0;
    std::uint32_t* header[3] = {};
    int valueCount = 0;
    ValueRef values[8] = {};
};

// The description of a record of `type` (no values for an unknown type).
Layout layoutOf(std::uint32_t type, void* record)
{
    Layout l;
    if (is_secret_type(type)) {
        auto* r = static_cast<SecretKeyRecord*>(record);
        l.headerCount = 2;
        l.header[0] = &r->id;
        l.header[1] = &r->flags;
        l.valueCount = 1;
        l.values[0] = {&r->length, r->value, secret_capacity(type), true};
    } else if (type == KEY_TYPE_RSA) {
        auto* r = static_cast<RsaKeyRecord*>(record);
        l.headerCount = 2;
        l.header[0] = &r->id;
        l.header[1] = &r->flags;
        l.valueCount = 8;
        for (int i = 0; i < 8; ++i)
            l.values[i] = {&r->c[i].length, r->c[i].value, 512, i != 1 && i != 2};
    } else if (type == KEY_TYPE_ECDSA || type == KEY_TYPE_EC) {
        auto* r = static_cast<EcKeyRecord*>(record);
        l.headerCount = 3;
        l.header[0] = &r->id;
        l.header[1] = &r->flags;
        l.header[2] = &r->curve;
        l.valueCount = 3;
        l.values[0] = {&r->d.length, r->d.value, 72, true};
        l.values[1] = {&r->x.length, r->x.value, 72, false};
        l.values[2] = {&r->y.length, r->y.value, 72, false};
    }
    return l;
}

Layout shortLayout(RsaShortRecord* r)
{
    Layout l;
    l.headerCount = 2;
    l.header[0] = &r->id;
    l.header[1] = &r->flags;
    l.valueCount = 3;
    for (int i = 0; i < 3; ++i)
        l.values[i] = {&r->c[i].length, r->c[i].value, 512, i == 0};
    return l;
}

void put32(std::uint8_t*& p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
    p += 4;
}

bool get32(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t* v)
{
    if (end - p < 4)
        return false;
    std::memcpy(v, p, 4);
    p += 4;
    return true;
}

std::size_t sizeOf(const Layout& l, bool wrapped)
{
    std::size_t n = 4u * std::size_t(l.headerCount);
    for (int i = 0; i < l.valueCount; ++i) {
        const ValueRef& v = l.values[i];
        const std::uint32_t len = *v.length > v.capacity ? v.capacity : *v.length;
        n += (wrapped && v.privatePart) ? 8 + wrapped_length(len) : 4 + len;
    }
    return n;
}

std::size_t serialize(const Layout& l, bool wrapped, const zantor::AesKeySchedule* ks, std::uint8_t* out)
{
    std::uint8_t* p = out;
    for (int i = 0; i < l.headerCount; ++i)
        put32(p, *l.header[i]);
    for (int i = 0; i < l.valueCount; ++i) {
        const ValueRef& v = l.values[i];
        const std::uint32_t len = *v.length > v.capacity ? v.capacity : *v.length;
        put32(p, len);
        if (wrapped && v.privatePart) {
            const std::uint32_t w = wrapped_length(len);
            put32(p, w);
            std::uint8_t padded[512] = {};
            std::memcpy(padded, v.bytes, len);
            if (len)
                zantor::aes_key_wrap(ks, nullptr, p, padded, w - 8);
            else
                std::memset(p, 0, 8); // the area of an empty value is not used
            zantor::ZTWipe(padded, sizeof(padded));
            p += w;
        } else {
            std::memcpy(p, v.bytes, len);
            p += len;
        }
    }
    return std::size_t(p - out);
}

bool deserialize(const Layout& l, bool wrapped, const zantor::AesKeySchedule* ks, const std::uint8_t* in, std::size_t size)
{
    const std::uint8_t* p = in;
    const std::uint8_t* end = in + size;
    for (int i = 0; i < l.headerCount; ++i)
        if (!get32(p, end, l.header[i]))
            return false;
    bool intact = true;
    for (int i = 0; i < l.valueCount; ++i) {
        const ValueRef& v = l.values[i];
        std::uint32_t len = 0;
        if (!get32(p, end, &len) || len > v.capacity)
            return false;
        std::memset(v.bytes, 0, v.capacity);
        *v.length = len;
        if (wrapped && v.privatePart) {
            std::uint32_t w = 0;
            if (!get32(p, end, &w) || w != wrapped_length(len) || std::size_t(end - p) < w)
                return false;
            if (len) {
                std::uint8_t plain[512];
                if (zantor::aes_key_unwrap(ks, nullptr, plain, p, w) != int(w - 8))
                    intact = false; // the unwrap filled the value with 0xCC bytes
                std::memcpy(v.bytes, plain, len);
                zantor::ZTWipe(plain, sizeof(plain));
            }
            p += w;
        } else {
            if (std::size_t(end - p) < len)
                return false;
            std::memcpy(v.bytes, p, len);
            p += len;
        }
    }
    return intact && p == end;
}

} // namespace

bool is_secret_type(std::uint32_t type)
{
    return secret_capacity(type) != 0;
}

std::uint32_t secret_capacity(std::uint32_t type)
{
    switch (type) {
    case KEY_TYPE_AES:
    case KEY_TYPE_ARIA:
        return 32;
    case KEY_TYPE_DES:
        return 8;
    case KEY_TYPE_TDES:
        return 24;
    case KEY_TYPE_RC4:
        return 16;
    default:
        return 0;
    }
}

std::size_t keyrecord_layout_size(std::uint32_t type)
{
    if (is_secret_type(type))
        return sizeof(SecretKeyRecord);
    if (type == KEY_TYPE_RSA)
        return sizeof(RsaKeyRecord);
    if (type == KEY_TYPE_ECDSA || type == KEY_TYPE_EC)
        return sizeof(EcKeyRecord);
    return 0;
}

std::size_t keyrecord_serialized_size(std::uint32_t type, const void* record, bool wrapped)
{
    const Layout l = layoutOf(type, const_cast<void*>(record));
    return l.valueCount ? sizeOf(l, wrapped) : 0;
}

std::size_t keyrecord_serialize(std::uint32_t type, const void* record, bool wrapped, const zantor::AesKeySchedule* ks,
                                std::uint8_t* out)
{
    const Layout l = layoutOf(type, const_cast<void*>(record));
    return l.valueCount ? serialize(l, wrapped, ks, out) : 0;
}

bool keyrecord_deserialize(std::uint32_t type, void* record, bool wrapped, const zantor::AesKeySchedule* ks,
                           const std::uint8_t* in, std::size_t size)
{
    const Layout l = layoutOf(type, record);
    return l.valueCount && deserialize(l, wrapped, ks, in, size);
}

std::size_t keyrecord_serialize_short(const RsaShortRecord* record, bool wrapped, const zantor::AesKeySchedule* ks,
                                      std::uint8_t* out)
{
    return serialize(shortLayout(const_cast<RsaShortRecord*>(record)), wrapped, ks, out);
}

bool keyrecord_deserialize_short(RsaShortRecord* record, bool wrapped, const zantor::AesKeySchedule* ks,
                                 const std::uint8_t* in, std::size_t size)
{
    return deserialize(shortLayout(record), wrapped, ks, in, size);
}

bool keyrecord_equal(std::uint32_t type, const void* a, const void* b)
{
    const Layout la = layoutOf(type, const_cast<void*>(a)), lb = layoutOf(type, const_cast<void*>(b));
    if (!la.valueCount)
        return false;
    for (int i = 0; i < la.headerCount; ++i)
        if (*la.header[i] != *lb.header[i])
            return false;
    for (int i = 0; i < la.valueCount; ++i) {
        const ValueRef &x = la.values[i], &y = lb.values[i];
        if (*x.length != *y.length || *x.length > x.capacity || std::memcmp(x.bytes, y.bytes, *x.length) != 0)
            return false;
    }
    return true;
}

void keyrecord_copy(std::uint32_t type, void* out, const void* in)
{
    const Layout lo = layoutOf(type, out), li = layoutOf(type, const_cast<void*>(in));
    for (int i = 0; i < li.headerCount; ++i)
        *lo.header[i] = *li.header[i];
    for (int i = 0; i < li.valueCount; ++i) {
        const std::uint32_t len = *li.values[i].length > li.values[i].capacity ? li.values[i].capacity : *li.values[i].length;
        *lo.values[i].length = len;
        std::memcpy(lo.values[i].bytes, li.values[i].bytes, len);
    }
}

int keyrecord_split(std::uint32_t type, const void* record, void* shareA, void* shareB)
{
    const Layout l = layoutOf(type, const_cast<void*>(record)), a = layoutOf(type, shareA), b = layoutOf(type, shareB);
    if (!l.valueCount)
        return 1;
    for (int i = 0; i < l.headerCount; ++i)
        *a.header[i] = *b.header[i] = *l.header[i];
    for (int i = 0; i < l.valueCount; ++i) {
        const std::uint32_t len = *l.values[i].length > l.values[i].capacity ? l.values[i].capacity : *l.values[i].length;
        *a.values[i].length = *b.values[i].length = len;
        zantor::xor_mask_split(l.values[i].bytes, a.values[i].bytes, b.values[i].bytes, len);
    }
    return 0;
}

int keyrecord_join(std::uint32_t type, void* record, const void* shareA, const void* shareB)
{
    const Layout l = layoutOf(type, record), a = layoutOf(type, const_cast<void*>(shareA)),
                 b = layoutOf(type, const_cast<void*>(shareB));
    if (!l.valueCount)
        return 1;
    for (int i = 0; i < l.headerCount; ++i)
        if (*a.header[i] != *b.header[i])
            return 6;
    for (int i = 0; i < l.valueCount; ++i)
        if (*a.values[i].length != *b.values[i].length || *a.values[i].length > a.values[i].capacity)
            return 6;
    for (int i = 0; i < l.headerCount; ++i)
        *l.header[i] = *a.header[i];
    for (int i = 0; i < l.valueCount; ++i) {
        *l.values[i].length = *a.values[i].length;
        zantor::xor_bytes(l.values[i].bytes, a.values[i].bytes, b.values[i].bytes, *a.values[i].length);
    }
    return 0;
}

} // namespace cral
