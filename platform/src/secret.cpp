// Protected values under a per-user AES-256-GCM key.
#include "plat/secret.h"

#include "plat/folders.h"
#include "plat/keyfile.h"
#include "plat/replacefile.h"
#include "plat/text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

struct CipherFree {
    // Frees a cipher context.
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Reads the key file, never making one.
std::optional<Key> readKey(const std::filesystem::path& p, int& err)
{
    auto bytes = readKeyFile(p, kKeySize, err);
    if (!bytes)
        return std::nullopt;
    Key key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    std::fill(bytes->begin(), bytes->end(), 0);
    return key;
}

// This user's key, made on first use; nothing when the key file is refused or cannot be made.
std::optional<Key> loadKey()
{
    auto bytes = loadKeyFile(secretKeyPath(), kKeySize);
    if (!bytes)
        return std::nullopt;
    Key key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    std::fill(bytes->begin(), bytes->end(), 0);
    return key;
}

// Base64 of bytes, without line breaks.
std::string encodeBase64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

// Bytes of Base64 text; nothing when the text is not Base64.
std::optional<std::string> decodeBase64(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    std::size_t len = static_cast<std::size_t>(n);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        --len; // EVP_DecodeBlock counts the padding as zero bytes
    out.resize(len);
    return out;
}

// Feeds the binding to the cipher as associated data; nothing to feed for an empty one.
bool associate(EVP_CIPHER_CTX* ctx, const std::string& binding, bool encrypt)
{
    if (binding.empty())
        return true;
    int len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(binding.data());
    const int size = static_cast<int>(binding.size());
    return (encrypt ? EVP_EncryptUpdate(ctx, nullptr, &len, data, size)
                    : EVP_DecryptUpdate(ctx, nullptr, &len, data, size)) == 1;
}

// Encrypts under the key with the binding as associated data: nonce, ciphertext and tag.
std::optional<std::string> seal(const Key& key, const std::string& plain, const std::string& binding)
{
    std::string out(kNonceSize + plain.size() + kTagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(bytes, static_cast<int>(kNonceSize)) != 1)
        return std::nullopt;
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int fin = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
        !associate(ctx.get(), binding, true) ||
        EVP_EncryptUpdate(ctx.get(), bytes + kNonceSize, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes + kNonceSize + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            bytes + kNonceSize + plain.size()) != 1)
        return std::nullopt;
    return out;
}

// Decrypts nonce, ciphertext and tag under the binding; nothing when the tag does not match.
std::optional<std::string> unseal(const Key& key, const std::string& sealed, const std::string& binding)
{
    if (sealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const std::size_t size = sealed.size() - kNonceSize - kTagSize;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(size, '\0');
    std::array<unsigned char, kTagSize> tag{};
    std::copy_n(bytes + kNonceSize + size, kTagSize, tag.begin());
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int fin = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
        !associate(ctx.get(), binding, false) ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, bytes + kNonceSize,
                          static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1)
        return std::nullopt;
    return plain;
}

} // namespace

// The key file in the user's configuration folder.
std::filesystem::path secretKeyPath()
{
    return userConfigDir() / "qvr" / "secret.key";
}

// Whether the text starts with the marker.
bool isProtectedSecret(std::wstring_view stored)
{
    return stored.substr(0, kSecretMarker.size()) == kSecretMarker;
}

// Encrypts the value's UTF-8 bytes bound to the binding and writes them behind the marker.
std::optional<std::wstring> protectSecret(std::wstring_view plain, std::wstring_view binding)
{
    auto key = loadKey();
    if (!key)
        return std::nullopt;
    auto sealed = seal(*key, toUtf8(plain), toUtf8(binding));
    if (!sealed)
        return std::nullopt;
    return std::wstring(kSecretMarker) + fromUtf8(encodeBase64(*sealed));
}

// The sealed bytes of a marked text and whether they open bound or only in the older unbound form;
// nothing when they do not open at all.
static std::optional<std::pair<std::string, bool>> openSealed(std::wstring_view stored,
                                                              std::wstring_view binding)
{
    auto sealed = decodeBase64(toUtf8(stored.substr(kSecretMarker.size())));
    if (!sealed)
        return std::nullopt;
    int err = 0;
    auto key = readKey(secretKeyPath(), err); // reading never makes a key
    if (!key)
        return std::nullopt;
    if (auto plain = unseal(*key, *sealed, toUtf8(binding)))
        return std::make_pair(std::move(*plain), true);
    if (binding.empty())
        return std::nullopt;
    if (auto plain = unseal(*key, *sealed, {}))
        return std::make_pair(std::move(*plain), false);
    return std::nullopt;
}

// Plain texts pass; marked ones are decrypted, or read as empty when they do not decrypt.
std::wstring unprotectSecret(std::wstring_view stored, std::wstring_view binding)
{
    if (!isProtectedSecret(stored))
        return std::wstring(stored);
    auto opened = openSealed(stored, binding);
    return opened ? fromUtf8(opened->first) : std::wstring();
}

// The value behind a stored text, or nothing for a protected one that does not open.
std::optional<std::wstring> openSecret(std::wstring_view stored, std::wstring_view binding)
{
    if (!isProtectedSecret(stored))
        return std::wstring(stored);
    auto opened = openSealed(stored, binding);
    if (!opened)
        return std::nullopt;
    return fromUtf8(opened->first);
}

// A value sealed without a binding, sealed again bound; nothing for any other text.
std::optional<std::wstring> resealSecret(std::wstring_view stored, std::wstring_view binding)
{
    if (!isProtectedSecret(stored))
        return std::nullopt;
    auto opened = openSealed(stored, binding);
    if (!opened || opened->second)
        return std::nullopt;
    std::wstring plain = fromUtf8(opened->first);
    auto bound = protectSecret(plain, binding);
    wipeSecret(plain);
    return bound;
}

// Zeroes every character through a volatile pointer, so the stores are kept, then empties the text.
void wipeSecret(std::wstring& text)
{
    wipeSecret(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

void wipeSecret(std::string& text)
{
    wipeSecret(text.data(), text.size());
    text.clear();
}

void wipeSecret(void* data, std::size_t size)
{
    volatile unsigned char* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

} // namespace plat
