// The MD5 message digest (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

class MD5 {
public:
    MD5();

    void Init();
    void Update(const void* input, std::size_t length);
    void Final();
    const std::uint8_t* GetDigestBytes() const { return digest_; }

    // 32 lower-case hex digits of 16 bytes; the caller frees the text with free().
    static char* ToHex(const std::uint8_t* digest);
    // The hex digest of a zero-terminated text (zero excluded); the caller frees it with free().
    static char* HexDigest(const char* text);

private:
    void Transform(const std::uint8_t* block);

    std::uint32_t state_[4];
    std::uint32_t count_[2]; // bit count, low word first
    std::uint8_t buffer_[64];
    std::uint8_t digest_[16];
};
