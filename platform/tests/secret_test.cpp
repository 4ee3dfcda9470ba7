#include "plat/secret.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The name a test value is bound to.
constexpr std::wstring_view kName = L"device 10.0.0.9 password";

// The permission bits of a file, links not followed.
int modeOf(const fs::path& p)
{
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The bytes of a file.
std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Base64 decoding by libcrypto, for the outside check.
std::string fromBase64(const std::string& text)
{
    std::string out(text.size(), '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n) - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0));
    return out;
}

} // namespace

TEST(Secret, RoundTripsAndMarksTheValue)
{
    for (const std::wstring& plain : {std::wstring(), std::wstring(L"s3cret"), std::wstring(L"p<&>\"w"),
                                      std::wstring(L"\u30d1\u30b9\U0001F511"), std::wstring(500, L'x')}) {
        auto stored = plat::protectSecret(plain, kName);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(plat::isProtectedSecret(*stored));
        EXPECT_EQ(stored->find(plain.empty() ? L"\x01" : plain), std::wstring::npos);
        EXPECT_EQ(plat::unprotectSecret(*stored, kName), plain);
    }
    // A fresh nonce each time: the same value never gives the same text.
    EXPECT_NE(*plat::protectSecret(L"same", kName), *plat::protectSecret(L"same", kName));
}

TEST(Secret, PlainLegacyValuesReadAsTheyAre)
{
    EXPECT_EQ(plat::unprotectSecret(L"oldpass", kName), L"oldpass");
    EXPECT_EQ(plat::unprotectSecret(L"", kName), L"");
    EXPECT_FALSE(plat::isProtectedSecret(L"qvrenc1"));
}

TEST(Secret, DamagedOrForeignValuesReadEmpty)
{
    std::wstring stored = *plat::protectSecret(L"s3cret", kName);
    std::wstring flipped = stored;
    wchar_t& c = flipped[plat::kSecretMarker.size() + 20];
    c = c == L'A' ? L'B' : L'A';
    std::wstring cut = stored.substr(0, stored.size() - 4);
    for (const std::wstring& bad : {flipped, cut, std::wstring(L"qvrenc1:"), std::wstring(L"qvrenc1:!!!!"),
                                    std::wstring(L"qvrenc1:QUJD")}) {
        EXPECT_EQ(plat::unprotectSecret(bad, kName), L"") << plat::toUtf8(bad);
        EXPECT_EQ(plat::openSecret(bad, kName), std::nullopt) << plat::toUtf8(bad);
    }
    // An empty value opens as empty; a plain one as it is.
    EXPECT_EQ(plat::openSecret(*plat::protectSecret(L"", kName), kName), std::wstring());
    EXPECT_EQ(plat::openSecret(L"oldpass", kName), std::wstring(L"oldpass"));

    // Under a new key the old value no longer opens.
    fs::remove(plat::secretKeyPath());
    ASSERT_TRUE(plat::protectSecret(L"x", kName));
    EXPECT_EQ(plat::unprotectSecret(stored, kName), L"");
}

TEST(Secret, KeyFileIsTheUsersOwn0600File)
{
    ASSERT_TRUE(plat::protectSecret(L"x", kName));
    const fs::path key = plat::secretKeyPath();
    EXPECT_EQ(modeOf(key), 0600);
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_EQ(modeOf(key.parent_path()) & 077, 0);

    // Looser bits are refused, not repaired.
    fs::permissions(key, fs::perms(0644));
    EXPECT_FALSE(plat::protectSecret(L"x", kName));
    fs::permissions(key, fs::perms(0600));
    EXPECT_TRUE(plat::protectSecret(L"x", kName));
}

TEST(Secret, LinkInPlaceOfTheKeyIsRefused)
{
    const fs::path key = plat::secretKeyPath();
    fs::create_directories(key.parent_path());
    const fs::path target = key.parent_path() / "elsewhere";
    {
        std::ofstream out(target, std::ios::binary);
        out << std::string(32, 'k');
    }
    fs::permissions(target, fs::perms(0600));
    fs::create_symlink(target, key);
    EXPECT_FALSE(plat::protectSecret(L"x", kName));
    EXPECT_EQ(plat::unprotectSecret(L"qvrenc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", kName), L"");

    // A dangling link is not followed to make a key either.
    fs::remove(key);
    fs::remove(target);
    fs::create_symlink(target, key);
    EXPECT_FALSE(plat::protectSecret(L"x", kName));
    EXPECT_FALSE(fs::exists(target));
}

TEST(Secret, LibcryptoOpensTheValueWithTheKeyFile)
{
    std::wstring stored = *plat::protectSecret(L"outside check \u00e9", kName);
    std::string sealed = fromBase64(plat::toUtf8(stored.substr(plat::kSecretMarker.size())));
    ASSERT_GE(sealed.size(), 28u);
    std::string key = readBytes(plat::secretKeyPath());
    const auto* b = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t n = sealed.size() - 28;
    std::string plain(n, '\0');
    std::string tag = sealed.substr(12 + n);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int fin = 0;
    ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()), b),
              1);
    const std::string aad = plat::toUtf8(kName);
    ASSERT_EQ(EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())),
              1);
    ASSERT_EQ(EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, b + 12,
                                static_cast<int>(n)),
              1);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin), 1);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(plain, "outside check \xc3\xa9");
}

namespace {

// The marked form an older version wrote: sealed under the key file without associated data.
std::wstring sealedUnbound(const std::string& plain)
{
    const std::string key = readBytes(plat::secretKeyPath());
    std::string out(12 + plain.size() + 16, '\0');
    auto* b = reinterpret_cast<unsigned char*>(out.data());
    for (int i = 0; i < 12; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int fin = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                       b);
    EVP_EncryptUpdate(ctx, b + 12, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, b + 12 + len, &fin);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, b + 12 + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    std::string text(4 * ((out.size() + 2) / 3) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), b, static_cast<int>(out.size()))));
    return std::wstring(plat::kSecretMarker) + plat::fromUtf8(text);
}

} // namespace

TEST(Secret, AValueOpensOnlyUnderItsOwnName)
{
    const std::wstring stored = *plat::protectSecret(L"s3cret", kName);
    EXPECT_EQ(plat::unprotectSecret(stored, kName), L"s3cret");
    for (std::wstring_view other : {std::wstring_view(L"device 10.0.0.8 password"), std::wstring_view(L"")})
        EXPECT_EQ(plat::unprotectSecret(stored, other), L"") << plat::toUtf8(other);
    EXPECT_FALSE(plat::resealSecret(stored, kName)); // already bound
}

TEST(Secret, ValuesSealedWithoutANameStillOpenAndAreBoundWhenSealedAgain)
{
    ASSERT_TRUE(plat::protectSecret(L"x", kName)); // makes the key
    const std::wstring old = sealedUnbound("legacy \xc3\xa9");
    EXPECT_EQ(plat::unprotectSecret(old, kName), L"legacy \u00e9");
    EXPECT_EQ(plat::unprotectSecret(old, L"elsewhere"), L"legacy \u00e9");
    std::optional<std::wstring> bound = plat::resealSecret(old, kName);
    ASSERT_TRUE(bound);
    EXPECT_TRUE(plat::isProtectedSecret(*bound));
    EXPECT_EQ(plat::unprotectSecret(*bound, kName), L"legacy \u00e9");
    EXPECT_EQ(plat::unprotectSecret(*bound, L"elsewhere"), L"");
    EXPECT_FALSE(plat::resealSecret(L"plain", kName));
    EXPECT_FALSE(plat::resealSecret(L"qvrenc1:QUJD", kName));
}

TEST(Secret, EveryMissingFolderOfTheKeyPathIsMade0700)
{
    const fs::path base = fs::path(std::getenv("HOME")) / "fresh";
    const char* was = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = was ? was : "";
    ::setenv("XDG_CONFIG_HOME", (base / "a" / "config").c_str(), 1);
    ASSERT_FALSE(fs::exists(base));
    const bool made = plat::protectSecret(L"x", kName).has_value();
    const fs::path key = plat::secretKeyPath();
    if (was)
        ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(made);
    EXPECT_EQ(modeOf(key), 0600);
    for (const fs::path& folder : {base, base / "a", base / "a" / "config", key.parent_path()})
        EXPECT_EQ(modeOf(folder), 0700) << folder;
}
