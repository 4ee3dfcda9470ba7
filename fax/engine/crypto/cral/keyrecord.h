// The key records of the key store: the in-memory layouts of secret keys, RSA pairs and
// elliptic-curve pairs (integers are 32-bit, host order), the key flags, and the serializers of
// their plain and wrapped forms.
#pragma once

#include "zantor/aes_wrap.h"

#include <cstddef>
#include <cstdint>

namespace cral {

// Type codes (the flags with their low seven bits cleared).
inline constexpr std::uint32_t KEY_TYPE_AES = 0x80;
inline constexpr std::uint32_t KEY_TYPE_ARIA = 0x100;
inline constexpr std::uint32_t KEY_TYPE_DES = 0x200;
inline constexpr std::uint32_t KEY_TYPE_TDES = 0x400;
inline constexpr std::uint32_t KEY_TYPE_RC4 = 0x800;
inline constexpr std::uint32_t KEY_TYPE_RSA = 0x4000;
inline constexpr std::uint32_t KEY_TYPE_ECDSA = 0x8000;
inline constexpr std::uint32_t KEY_TYPE_EC = 0x10000;

// Attribute bits (the low seven bits of the flags).
inline constexpr std::uint32_t KEY_ATTR_OWN_ID = 0x01;
inline constexpr std::uint32_t KEY_ATTR_PROTECTED = 0x04;
inline constexpr std::uint32_t KEY_ATTR_PUBLIC = 0x08;
inline constexpr std::uint32_t KEY_ATTR_PRIVATE = 0x10;

inline std::uint32_t key_type(std::uint32_t flags)
{
    return flags & ~0x7fu;
}

bool is_secret_type(std::uint32_t type);

// The value capacity of a secret key type (32, 32, 8, 24 or 16 bytes), 0 for another type.
std::uint32_t secret_capacity(std::uint32_t type);

struct SecretKeyRecord {
    std::uint32_t id;
    std::uint32_t flags;
    std::uint32_t length;
    std::uint8_t value[32];
};

struct RsaComponent {
    std::uint32_t length;
    std::uint8_t value[512];
};

// Components: 0 the private exponent d, 1 the public exponent e, 2 the modulus n, 3-7 the CRT values.
struct RsaKeyRecord {
    std::uint32_t id;
    std::uint32_t flags;
    RsaComponent c[8];
};

struct EcValue {
    std::uint32_t length;
    std::uint8_t value[72];
};

struct EcKeyRecord {
    std::uint32_t id;
    std::uint32_t flags;
    std::uint32_t curve;
    EcValue d;
    EcValue x;
    EcValue y;
};

// The three-component RSA layout: d, e, n.
struct RsaShortRecord {
    std::uint32_t id;
    std::uint32_t flags;
    RsaComponent c[3];
};

// A buffer that holds a record of any layout.
union AnyKeyRecord {
    SecretKeyRecord secret;
    RsaKeyRecord rsa;
    EcKeyRecord ec;
};

static_assert(sizeof(RsaKeyRecord) == 4136);
static_assert(sizeof(EcKeyRecord) == 240);
static_assert(sizeof(RsaShortRecord) == 1556);

// The largest serialized record.
inline constexpr std::size_t KEYRECORD_MAX_SERIALIZED = 16544;

// W(L): L rounded up to a multiple of 8, plus 8.
inline std::uint32_t wrapped_length(std::uint32_t length)
{
    return (length + 7) / 8 * 8 + 8;
}

// The serialized size of a record of `type` in plain form or, with `wrapped`, with its private
// values wrapped; 0 for a type that is none of the eight.
std::size_t keyrecord_serialized_size(std::uint32_t type, const void* record, bool wrapped);

// Writes the serialized form and returns its size (0 for an unknown type). A wrapped form uses `ks`,
// an AES encryption schedule.
std::size_t keyrecord_serialize(std::uint32_t type, const void* record, bool wrapped, const zantor::AesKeySchedule* ks,
                                std::uint8_t* out);

// Reads a serialized form of `size` bytes into the record of `type`; a wrapped form uses `ks`, a
// decryption schedule. false when the bytes do not make a record of the type (a length beyond its
// field or the bytes) or when a wrapped value fails its integrity check (that value reads as 0xCC
// bytes).
bool keyrecord_deserialize(std::uint32_t type, void* record, bool wrapped, const zantor::AesKeySchedule* ks,
                           const std::uint8_t* in, std::size_t size);

// The same pair for the three-component RSA layout.
std::size_t keyrecord_serialize_short(const RsaShortRecord* record, bool wrapped, const zantor::AesKeySchedule* ks,
                                      std::uint8_t* out);
bool keyrecord_deserialize_short(RsaShortRecord* record, bool wrapped, const zantor::AesKeySchedule* ks,
                                 const std::uint8_t* in, std::size_t size);

// The bytes of the record layout of a type (0 for an unknown type).
std::size_t keyrecord_layout_size(std::uint32_t type);

// Whether two records of a type agree in every header word, length and used byte.
bool keyrecord_equal(std::uint32_t type, const void* a, const void* b);

// Copies the header words and the used bytes of each value.
void keyrecord_copy(std::uint32_t type, void* out, const void* in);

// Splits a record into share A (header words, values from the library generator) and share B
// (record XOR A); join requires every header word and length to agree (else 6) and XORs them back.
int keyrecord_split(std::uint32_t type, const void* record, void* shareA, void* shareB);
int keyrecord_join(std::uint32_t type, void* record, const void* shareA, const void* shareB);

} // namespace cral
