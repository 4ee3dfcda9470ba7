// The framework's crypto sessions over the crypto layer's C_ calls: a session that closes when its
// last holder goes, keys that delete themselves from the layer, the key exchange's operations under
// the two mappings the fax session uses, and library results turned into a small result set with a
// VF_CRAL_SDK log line for each library failure. Used by one thread (the fax session's).
#pragma once

#include "core/SSharedPtr.h"

#include <cstdint>
#include <vector>

namespace VeltorFramework {

// A crypto mapping: six codes of the crypto library.
struct SCrALMapping {
    std::uint32_t category; // 0 asymmetric key, 1 symmetric key
    std::uint32_t algorithm;
    std::uint32_t mode;
    std::uint32_t padding;
    std::uint32_t keySize; // 192 = 128-bit, 208 = 160-bit, 224 = 192-bit, 240 = 256-bit key
    std::uint32_t engine;

    bool operator==(const SCrALMapping&) const = default;
};

// The elliptic-curve key pair of the key agreement.
extern const SCrALMapping ecKeyMapping;

enum SCrALRes {
    SUCCESS = 0,
    UNKNOWN = 1,
    MISUSE = 2, // session not open, key missing
    NOT_SUPPORTED = 3,
    INVALID_KEY = 4, // the key's mapping does not fit, or the library found the key size invalid
};

// The library's name of one of its result codes ("unknown" for another value).
const wchar_t* crALErrorName(std::uint32_t code);

// A library result as a wrapper result: 0 SUCCESS, 6 NOT_SUPPORTED, 11 INVALID_KEY, else UNKNOWN.
SCrALRes crALResult(std::uint32_t code);

namespace CrALSDK::Inner {

// A key of the library and the mapping it was made under; disposing of it only frees the record.
struct SCrALKeyInstance {
    std::uint32_t handle = 0;
    SCrALMapping mapping{};
};

// One session of the library; 0 when not open. Closing it (or disposing of it) first deletes the keys
// made through it that are still in the library.
class SCrALSessionInstance : private SNoncopyable {
public:
    SCrALSessionInstance() = default;
    ~SCrALSessionInstance();

    std::uint32_t handle() const { return handle_; }
    bool isOpen() const { return handle_ != 0; }

    SCrALRes open();
    void close();
    SCrALRes deleteKey(std::uint32_t key);
    SCrALRes changeEncryptType(std::uint32_t type);
    SCrALRes changeCryptoMapping(const SCrALMapping& mapping);
    SCrALRes generateKeyPair(const SCrALMapping& mapping, SSharedPtr<SCrALKeyInstance>& key);
    // Exports the key's public part; `length` in: the buffer's size, out: the bytes written.
    SCrALRes wrapKey(const SCrALKeyInstance& key, std::uint8_t* out, std::uint32_t& length);
    SCrALRes unwrapKey(const SCrALMapping& mapping, const std::uint8_t* blob, std::uint32_t blobLength,
                       SSharedPtr<SCrALKeyInstance>& key);
    SCrALRes deriveKey(const SCrALKeyInstance& ownKey, const SCrALKeyInstance& peerKey, std::uint32_t keySize,
                       SSharedPtr<SCrALKeyInstance>& key);
    // `outLength` in: the buffer's size, out: the bytes written.
    SCrALRes symmetricEncrypt(const SCrALKeyInstance& key, const std::uint8_t* input, std::uint32_t inputLength,
                              std::uint8_t* out, std::uint32_t& outLength);

private:
    // Sets the encrypt type that a key transfer of the mapping's category needs.
    SCrALRes encryptTypeFor(const SCrALMapping& mapping, const wchar_t* operation);
    // Keeps a key made through the session, as a new key instance in `key`.
    SCrALRes made(std::uint32_t handle, const SCrALMapping& mapping, SSharedPtr<SCrALKeyInstance>& key);

    std::uint32_t handle_ = 0;
    std::vector<std::uint32_t> keys_; // made here and not deleted yet
};

} // namespace CrALSDK::Inner

class SCrALKey;

// A crypto session: empty when none is open.
class SCrALSession {
public:
    SCrALRes open();
    void close();
    bool isOpen() const { return instance_ && instance_->isOpen(); }

    // A new EC key pair (ecKeyMapping); `key` first lets go of the key it held.
    SCrALRes generateKeyPair(SCrALKey& key);
    // The peer's public key from its blob.
    SCrALRes unwrapKey(const std::uint8_t* blob, std::uint32_t blobLength, SCrALKey& key);
    // The shared AES key: `sizeFlag` 0 gives a 128-bit key, 1 a 256-bit key.
    SCrALRes deriveKey(const SCrALKey& own, const SCrALKey& peer, std::uint32_t sizeFlag, SCrALKey& key);

private:
    // Puts a new key instance of this session into `key`.
    void adopt(SCrALKey& key, const SSharedPtr<CrALSDK::Inner::SCrALKeyInstance>& instance) const;

    SSharedPtr<CrALSDK::Inner::SCrALSessionInstance> instance_;
};

// A key of a session: deleted from the library when it is reset, reassigned or destroyed; it keeps
// its session open while it lives.
class SCrALKey {
public:
    SCrALKey() = default;
    SCrALKey(const SCrALKey&) = delete;
    SCrALKey& operator=(const SCrALKey&) = delete;
    ~SCrALKey();

    bool empty() const { return !key_; }
    const SCrALMapping* mapping() const { return key_ ? &key_->mapping : nullptr; }

    // The public part's blob; `length` in: the buffer's size (wrappedSize()), out: the bytes written.
    SCrALRes wrap(std::uint8_t* out, std::uint32_t& length) const;
    // Encrypts under the key; `outLength` in: the buffer's size (encryptedSize()), out: the bytes.
    SCrALRes symmetricEncrypt(const std::uint8_t* input, std::uint32_t inputLength, std::uint8_t* out,
                              std::uint32_t& outLength) const;
    // 44 for an AES key, 240 for an EC key, 1 otherwise or without a key.
    std::uint32_t wrappedSize() const;
    // (n / 16 + 1) * 16, 1 without a key.
    std::uint32_t encryptedSize(std::uint32_t n) const;
    // Deletes the key from the library (a failure is only logged) and lets go of it.
    void reset();

private:
    friend class SCrALSession;

    SSharedPtr<CrALSDK::Inner::SCrALSessionInstance> session_;
    SSharedPtr<CrALSDK::Inner::SCrALKeyInstance> key_;
};

} // namespace VeltorFramework
