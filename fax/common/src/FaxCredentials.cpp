// The device account record's scrambling and its field operations.
#include "faxcommon/FaxCredentials.h"

#include <plat/registry.h>
#include <plat/text.h>

#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWorkBuffer = 260;

// A library context of our own with the legacy provider, so the rest of the process keeps the
// default provider set alone.
EVP_CIPHER* rc2Cipher()
{
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        if (!ctx || !OSSL_PROVIDER_load(ctx, "legacy") || !OSSL_PROVIDER_load(ctx, "default"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(ctx, "RC2-CBC", nullptr);
    }();
    return cipher;
}

// Wipes a clear text buffer of the stack or the heap.
void wipe(void* p, std::size_t n)
{
    OPENSSL_cleanse(p, n);
}

std::size_t length(const char* text)
{
    return text ? std::strlen(text) : 0;
}

// Scrambles a clear text into a field; its length byte stays 0 on failure.
HRESULT scrambleField(const char* text, char* field, DWORD capacity, std::uint8_t& fieldLength)
{
    fieldLength = 0;
    const std::size_t n = length(text);
    if (n == 0)
        return S_OK;
    if (n > 0xFFFF)
        return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    std::vector<char> work(n + 8);
    DWORD out = static_cast<DWORD>(work.size());
    const HRESULT hr = CFaxCredentials::Scramble(text, static_cast<DWORD>(n), work.data(), &out, true);
    if (SUCCEEDED(hr)) {
        if (out > capacity) {
            wipe(work.data(), work.size());
            return HRESULT_FROM_WIN32(ERROR_MORE_DATA);
        }
        std::memcpy(field, work.data(), out);
        fieldLength = static_cast<std::uint8_t>(out);
    }
    wipe(work.data(), work.size());
    return hr;
}

// Unscrambles a field into a caller's buffer, two zero bytes behind the text. A length byte past the
// field's room is damaged data.
template <std::size_t Room>
HRESULT unscrambleField(const char (&field)[Room], std::uint8_t fieldLength, char* out, DWORD capacity)
{
    if (fieldLength > Room)
        return NTE_BAD_DATA;
    if (fieldLength == 0) {
        if (capacity < 1)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        out[0] = 0;
        if (capacity > 1)
            out[1] = 0;
        return S_OK;
    }
    char work[128];
    DWORD n = sizeof work;
    HRESULT hr = CFaxCredentials::Scramble(field, fieldLength, work, &n, false);
    if (SUCCEEDED(hr)) {
        if (capacity < n + 2)
            hr = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        else {
            std::memcpy(out, work, n);
            out[n] = out[n + 1] = 0;
        }
    }
    wipe(work, sizeof work);
    return hr;
}

// A bounded copy with its terminator; false when it does not fit.
bool copyText(char* out, DWORD capacity, const std::string& text)
{
    if (capacity == 0)
        return false;
    if (text.size() + 1 > capacity) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

DWORD CFaxCredentials::KeyConstant()
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax", KEY_QUERY_VALUE) == ERROR_SUCCESS)
        if (const auto v = key.getDword(L"CredentialsKey"))
            return *v;
    return kFaxCredentialsKeyDefault;
}

CFaxScrambleStream::~CFaxScrambleStream()
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(context_));
}

HRESULT CFaxScrambleStream::Begin(bool encrypt)
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(context_));
    context_ = nullptr;
    encrypt_ = encrypt;
    EVP_CIPHER* cipher = rc2Cipher();
    if (!cipher)
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    const DWORD constant = CFaxCredentials::KeyConstant();
    const unsigned char constantBytes[4] = {
        static_cast<unsigned char>(constant), static_cast<unsigned char>(constant >> 8),
        static_cast<unsigned char>(constant >> 16), static_cast<unsigned char>(constant >> 24)};
    unsigned char key[16];
    unsigned int keyLength = 0;
    const unsigned char iv[8] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const bool started =
        ctx && EVP_Digest(constantBytes, sizeof constantBytes, key, &keyLength, EVP_md5(), nullptr) &&
        EVP_CipherInit_ex2(ctx, cipher, key, iv, encrypt ? 1 : 0, nullptr);
    wipe(key, sizeof key);
    if (!started) {
        EVP_CIPHER_CTX_free(ctx);
        return E_FAIL;
    }
    context_ = ctx;
    return S_OK;
}

HRESULT CFaxScrambleStream::Update(const void* source, std::size_t length, std::string& out)
{
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(context_);
    if (!ctx)
        return E_FAIL;
    const auto* in = static_cast<const unsigned char*>(source);
    while (length > 0) {
        const int piece = static_cast<int>(std::min<std::size_t>(length, 1u << 20));
        const std::size_t at = out.size();
        out.resize(at + piece + 16);
        int n = 0;
        if (!EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data() + at), &n, in, piece)) {
            out.resize(at);
            return E_FAIL;
        }
        out.resize(at + n);
        in += piece;
        length -= piece;
    }
    return S_OK;
}

HRESULT CFaxScrambleStream::End(std::string& out)
{
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(context_);
    if (!ctx)
        return E_FAIL;
    const std::size_t at = out.size();
    out.resize(at + 16);
    int n = 0;
    const bool ended = EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data() + at), &n);
    out.resize(at + (ended ? n : 0));
    EVP_CIPHER_CTX_free(ctx);
    context_ = nullptr;
    return ended ? S_OK : encrypt_ ? E_FAIL : NTE_BAD_DATA;
}

HRESULT CFaxCredentials::Scramble(const void* source, DWORD sourceLength, void* destination,
                                  DWORD* destinationLength, bool encrypt)
{
    if (sourceLength == 0 || !source || !destination || !destinationLength ||
        *destinationLength < sourceLength)
        return E_INVALIDARG;
    std::string out;
    out.reserve(sourceLength + 32);
    CFaxScrambleStream stream;
    HRESULT hr = stream.Begin(encrypt);
    if (SUCCEEDED(hr))
        hr = stream.Update(source, sourceLength, out);
    if (SUCCEEDED(hr))
        hr = stream.End(out);
    if (SUCCEEDED(hr)) {
        if (out.size() > *destinationLength)
            hr = HRESULT_FROM_WIN32(ERROR_MORE_DATA);
        else {
            std::memcpy(destination, out.data(), out.size());
            *destinationLength = static_cast<DWORD>(out.size());
        }
    }
    out.resize(out.capacity());
    wipe(out.data(), out.size());
    return hr;
}

HRESULT CFaxCredentials::SetNameAndPassword(FaxCredentials* record, const char* name, const char* password)
{
    if (!record)
        return E_INVALIDARG;
    record->NameLength = 0;
    record->PasswordLength = 0;
    HRESULT hr = scrambleField(name, record->Name, sizeof record->Name, record->NameLength);
    if (FAILED(hr))
        return hr;
    return scrambleField(password, record->Password, sizeof record->Password, record->PasswordLength);
}

HRESULT CFaxCredentials::Set(FaxCredentials* record, const char* name, const char* password, const char* domain)
{
    HRESULT hr = SetNameAndPassword(record, name, password);
    if (!record)
        return hr;
    record->DomainLength = 0;
    if (FAILED(hr))
        return hr;
    return scrambleField(domain, record->Domain, sizeof record->Domain, record->DomainLength);
}

HRESULT CFaxCredentials::SetFromAccount(FaxCredentials* record, const char* account, const char* password)
{
    if (!record)
        return E_INVALIDARG;
    const std::size_t n = length(account);
    if (n >= kWorkBuffer)
        return E_INVALIDARG; // longer than any account the record can hold
    std::string work(account ? account : "", n);
    const std::size_t slash = work.find('\\');
    HRESULT hr;
    if (slash == std::string::npos) {
        hr = Set(record, work.c_str(), password, nullptr);
    } else {
        const std::string domain = work.substr(0, slash), user = work.substr(slash + 1);
        hr = Set(record, user.c_str(), password, domain.c_str());
    }
    wipe(work.data(), work.size());
    return hr;
}

HRESULT CFaxCredentials::SetW(FaxCredentials* record, const wchar_t* account, const wchar_t* password)
{
    std::string a = plat::toCodePage(account ? account : L"");
    std::string p = plat::toCodePage(password ? password : L"");
    const HRESULT hr = SetFromAccount(record, a.c_str(), p.c_str());
    wipe(a.data(), a.size());
    wipe(p.data(), p.size());
    return hr;
}

HRESULT CFaxCredentials::GetNameAndPassword(const FaxCredentials* record, char* name, DWORD nameCapacity,
                                            char* password, DWORD passwordCapacity)
{
    if (!record || !name || !password)
        return E_INVALIDARG;
    HRESULT hr = unscrambleField(record->Name, record->NameLength, name, nameCapacity);
    if (FAILED(hr))
        return hr;
    return unscrambleField(record->Password, record->PasswordLength, password, passwordCapacity);
}

HRESULT CFaxCredentials::Get(const FaxCredentials* record, char* name, DWORD nameCapacity, char* password,
                             DWORD passwordCapacity, char* domain, DWORD domainCapacity)
{
    if (!domain)
        return E_INVALIDARG;
    HRESULT hr = GetNameAndPassword(record, name, nameCapacity, password, passwordCapacity);
    if (FAILED(hr))
        return hr;
    return unscrambleField(record->Domain, record->DomainLength, domain, domainCapacity);
}

HRESULT CFaxCredentials::GetAccount(const FaxCredentials* record, char* account, DWORD accountCapacity, char* password,
                                    DWORD passwordCapacity)
{
    if (!account)
        return E_INVALIDARG;
    char user[kWorkBuffer], domain[kWorkBuffer];
    HRESULT hr = Get(record, user, sizeof user, password, passwordCapacity, domain, sizeof domain);
    if (SUCCEEDED(hr)) {
        std::string joined = domain[0] ? std::string(domain) + "\\" + user : std::string(user);
        if (!copyText(account, accountCapacity, joined))
            hr = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        wipe(joined.data(), joined.size());
    }
    wipe(user, sizeof user);
    wipe(domain, sizeof domain);
    if (FAILED(hr) && password && passwordCapacity)
        wipe(password, passwordCapacity);
    return hr;
}

HRESULT CFaxCredentials::GetAccountW(const FaxCredentials* record, wchar_t* account, DWORD accountCharacters,
                                     wchar_t* password, DWORD passwordBytes)
{
    if (!account || !password || accountCharacters == 0 || passwordBytes < sizeof(wchar_t))
        return E_INVALIDARG;
    char a[kWorkBuffer], p[kWorkBuffer];
    HRESULT hr = GetAccount(record, a, sizeof a, p, sizeof p);
    if (SUCCEEDED(hr)) {
        std::wstring wa = plat::fromCodePage(a), wp = plat::fromCodePage(p);
        const std::size_t passwordCharacters = passwordBytes / sizeof(wchar_t);
        if (wa.size() + 1 > accountCharacters || wp.size() + 1 > passwordCharacters) {
            account[0] = 0;
            password[0] = 0;
            hr = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        } else {
            std::wmemcpy(account, wa.c_str(), wa.size() + 1);
            std::wmemcpy(password, wp.c_str(), wp.size() + 1);
        }
        wipe(wa.data(), wa.size() * sizeof(wchar_t));
        wipe(wp.data(), wp.size() * sizeof(wchar_t));
    }
    wipe(a, sizeof a);
    wipe(p, sizeof p);
    return hr;
}
