// Test helpers: hex text, containers that release themselves, a seeded byte source and libcrypto as
// the oracle (with its legacy provider for DES and RC4).
#pragma once

#include "zantor/container.h"
#include "zantor/cpu_kernels.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace oracle {

using Bytes = std::vector<std::uint8_t>;

Bytes unhex(const std::string& text);
std::string hex(const std::uint8_t* data, std::size_t length);
inline std::string hex(const Bytes& b)
{
    return hex(b.data(), b.size());
}

// Loads libcrypto's default and legacy providers once.
void loadProviders();

struct ContainerFree {
    void operator()(zantor::ZantorContainer* c) const { zantor::free_ZantorContainer(c); }
};
using Container = std::unique_ptr<zantor::ZantorContainer, ContainerFree>;

// Runs `check` with the processor's AES and SHA instructions, then with the portable code, then with
// the portable code's build for every processor of its kind.
template <class Check>
void eachCodePath(Check&& check)
{
    const struct {
        bool portable, baseline;
        const char* name;
    } paths[] = {{false, false, "the processor's instructions"},
                 {true, false, "the portable code"},
                 {true, true, "the portable code's baseline build"}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        zantor::cpu_kernels_force_portable(path.portable);
        zantor::cpu_kernels_force_baseline(path.baseline);
        check();
        zantor::cpu_kernels_force_portable(false);
        zantor::cpu_kernels_force_baseline(false);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

inline Container make(std::uint32_t id)
{
    return Container(zantor::create_ZantorContainer(id));
}

// Seeded bytes for the differential cases, so that a failure repeats.
class Source {
public:
    explicit Source(std::uint32_t seed) : gen_(seed) {}
    Bytes bytes(std::size_t n)
    {
        Bytes b(n);
        for (auto& x : b)
            x = std::uint8_t(gen_());
        return b;
    }
    std::size_t below(std::size_t n) { return n ? gen_() % n : 0; }

private:
    std::mt19937 gen_;
};

// One EVP cipher run over the whole input; padding on or off.
Bytes evpCrypt(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& iv, const Bytes& in, bool encrypt,
               bool padding);

// An EVP cipher by name (fetched from the loaded providers); null when unknown.
const EVP_CIPHER* evpCipher(const char* name);

// The digest of `in` under an EVP digest name.
Bytes evpDigest(const char* name, const Bytes& in);

// An ECDSA or DSA signature r || s (20 bytes each) as DER, and back.
Bytes derFromRs(const Bytes& rs);
Bytes rsFromDer(const Bytes& der);

} // namespace oracle
