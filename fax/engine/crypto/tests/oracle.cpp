// libcrypto as the tests' oracle.
#include "oracle.h"

#include <openssl/ecdsa.h>
#include <openssl/provider.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace oracle {

Bytes unhex(const std::string& text)
{
    Bytes out;
    if (text == "-")
        return out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string hex(const std::uint8_t* data, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

void loadProviders()
{
    // loaded once, unloaded at exit
    struct Providers {
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        ~Providers()
        {
            OSSL_PROVIDER_unload(legacy);
            OSSL_PROVIDER_unload(standard);
        }
    };
    static Providers providers;
}

const EVP_CIPHER* evpCipher(const char* name)
{
    loadProviders();
    // fetched once each, released at exit
    struct Fetched {
        std::mutex lock;
        std::map<std::string, EVP_CIPHER*> ciphers;
        ~Fetched()
        {
            for (auto& entry : ciphers)
                EVP_CIPHER_free(entry.second);
        }
    };
    static Fetched fetched;
    std::lock_guard<std::mutex> guard(fetched.lock);
    auto it = fetched.ciphers.find(name);
    if (it == fetched.ciphers.end())
        it = fetched.ciphers.emplace(name, EVP_CIPHER_fetch(nullptr, name, nullptr)).first;
    return it->second;
}

Bytes evpCrypt(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt,
               bool padding)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(in.size() + 64);
    int n = 0, total = 0;
    if (!EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0))
        throw std::runtime_error("EVP_CipherInit_ex");
    EVP_CIPHER_CTX_set_padding(ctx, padding ? 1 : 0);
    if (!EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size())))
        throw std::runtime_error("EVP_CipherUpdate");
    total = n;
    if (!EVP_CipherFinal_ex(ctx, out.data() + total, &n))
        throw std::runtime_error("EVP_CipherFinal_ex");
    total += n;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(std::size_t(total));
    return out;
}

Bytes evpDigest(const char* name, const Bytes& in)
{
    loadProviders();
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned len = 0;
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_Digest(in.data(), in.size(), out.data(), &len, md, nullptr);
    EVP_MD_free(md);
    out.resize(len);
    return out;
}

Bytes derFromRs(const Bytes& rs)
{
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(rs.data(), 20, nullptr), BN_bin2bn(rs.data() + 20, 20, nullptr));
    unsigned char* der = nullptr;
    const int len = i2d_ECDSA_SIG(sig, &der);
    Bytes out(der, der + len);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

Bytes rsFromDer(const Bytes& der)
{
    const unsigned char* p = der.data();
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, long(der.size()));
    Bytes out(40);
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), out.data(), 20);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), out.data() + 20, 20);
    ECDSA_SIG_free(sig);
    return out;
}

} // namespace oracle
