// The crypto library's AES-256-CBC (container 1048) both ways, SHA-1, SHA-256 and ECDH on secp160r1,
// and its session layer's fax block encryption and key exchange, next to libcrypto's EVP in one run
// (the key exchange beside EVP's key generation with derive, BM_EcdhSecp160r1OpenSsl). Both sides use
// the processor's AES and SHA instructions where it has them. The *Portable rows run the library's
// own code with them turned off, next to libcrypto with its AES and SHA paths masked: the mask is
// read as libcrypto loads, so a second run of this program holds that libcrypto and times each run
// of it for this one (the Time column of BM_Aes256CbcOpenSslSoftware is its time). For SHA-1 and
// SHA-256 that program runs the library's portable digest too, beside libcrypto's on the same input,
// the two in turns and each first every other time: the row's time is the library's, libcrypto_ms
// libcrypto's and speed_ratio the library's speed over libcrypto's, pair by pair; the SHA-1 and
// SHA-256 rows with the processor's instructions (BM_Sha1Zantor, BM_Sha256Zantor) run beside
// libcrypto's so too, in this program (BM_Sha1OpenSsl and BM_Sha256OpenSsl time libcrypto alone),
// and so do AES-256-CBC both ways (speed_ratio), ECDH, the fax block and the key exchange
// (x_libcrypto, the row's time over libcrypto's); the *OpenSsl rows time libcrypto alone.
// Measured (release, five runs at load 54-58, side by side): AES-256-CBC 1.02x libcrypto's speed
// encrypting and 0.96-0.97x decrypting (0.79x in a loaded run when timed apart), ECDH 0.99-1.17x,
// the fax block 1.51-1.54x and the key exchange 0.99-1.02x of libcrypto's time.
#include "bench_data.h"
#include "goal.h"
#include "turns.h"

#include "cral/cral.h"
#include "zantor/container.h"
#include "zantor/cpu_kernels.h"
#include "zantor/ec_curves.h"

#include "plat/process.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace zantor;

namespace {

const std::vector<unsigned char>& input()
{
    return qvrbench::pseudoRandomMiB();
}

const unsigned char kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
const unsigned char kIv[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// The library's AES-256-CBC with PKCS#7 padding over a whole buffer, either way (a decryption's
// last block goes to the final call, which takes the padding off); the bytes written.
std::size_t zantorAes256Cbc(bool encrypt, const std::vector<unsigned char>& in,
                            std::vector<unsigned char>& out)
{
    ZantorContainer* c = create_ZantorContainer(ZT_ALG_AES256);
    std::uint32_t a = 0, b = 0;
    c->cipher_set_key(c, encrypt ? ZT_MODE_CBC_ENC : ZT_MODE_CBC_DEC, ZT_PAD_PKCS7, kKey, 32, kIv);
    const std::uint32_t last = encrypt ? 0 : 16;
    c->cipher_update(c, in.data(), std::uint32_t(in.size() - last), out.data(), &a);
    c->cipher_final(c, last ? in.data() + in.size() - last : nullptr, last, out.data() + a, &b);
    free_ZantorContainer(c);
    return std::size_t(a) + b;
}

// The library's encryption timed alone (the portable row's).
void aes256CbcZantorAlone(benchmark::State& state)
{
    const auto& data = input();
    std::vector<unsigned char> out(data.size() + 16);
    for (auto _ : state) {
        zantorAes256Cbc(true, data, out);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// libcrypto's AES-256-CBC with PKCS#7 padding over a whole buffer, either way; the bytes written.
std::size_t evpAes256Cbc(bool encrypt, const std::vector<unsigned char>& in, std::vector<unsigned char>& out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int a = 0, b = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0);
    EVP_CipherUpdate(ctx, out.data(), &a, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + a, &b);
    EVP_CIPHER_CTX_free(ctx);
    return std::size_t(a + b);
}

void BM_Aes256CbcOpenSsl(benchmark::State& state)
{
    const auto& data = input();
    std::vector<unsigned char> out(data.size() + 16);
    for (auto _ : state) {
        evpAes256Cbc(true, data, out);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// The 1 MiB input encrypted once by libcrypto (AES-256-CBC, PKCS#7): what the decryption rows take.
const std::vector<unsigned char>& cipherText()
{
    static const std::vector<unsigned char> text = [] {
        std::vector<unsigned char> out(input().size() + 16);
        out.resize(evpAes256Cbc(true, input(), out));
        return out;
    }();
    return text;
}

// The library's AES-256-CBC beside libcrypto's on the same input, either way, in turns and each
// first every other time: the time shown is the library's, speed_ratio its speed over libcrypto's,
// pair by pair. Both results are checked against the plain text or the other's.
template <bool Encrypt> void aesBesideLibcrypto(benchmark::State& state)
{
    const auto& in = Encrypt ? input() : cipherText();
    std::vector<unsigned char> ours(in.size() + 16), theirs(in.size() + 16);
    std::size_t oursSize = 0, theirsSize = 0;
    qvrbench::inTurns(
        state,
        [&](double&) {
            oursSize = zantorAes256Cbc(Encrypt, in, ours);
            benchmark::DoNotOptimize(ours[0]);
            return true;
        },
        [&](double&) {
            theirsSize = evpAes256Cbc(Encrypt, in, theirs);
            benchmark::DoNotOptimize(theirs[0]);
            return true;
        },
        "speed_ratio", "", qvrbench::Ratio::Speed);
    const bool same = oursSize == theirsSize && std::memcmp(ours.data(), theirs.data(), oursSize) == 0;
    if (!same ||
        (!Encrypt && (oursSize != input().size() || std::memcmp(ours.data(), input().data(), oursSize) != 0)))
        state.SkipWithError("the library's result differs from libcrypto's");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input().size()));
}

void BM_Aes256CbcDecryptOpenSsl(benchmark::State& state)
{
    const auto& text = cipherText();
    std::vector<unsigned char> out(text.size());
    for (auto _ : state) {
        evpAes256Cbc(false, text, out);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input().size()));
}

void BM_Sha1OpenSsl(benchmark::State& state)
{
    const auto& data = input();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), md, &len, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(md[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_Sha256OpenSsl(benchmark::State& state)
{
    const auto& data = input();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(md[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// What the software peer runs once over the input for each request byte.
enum SoftwareRun : char { kSoftwareAes = 'a', kSoftwareSha1 = '1', kSoftwareSha256 = '2' };

// libcrypto's AES-NI (first word, bit 57) and SHA extension (leaf 7 EBX, bit 29) paths masked.
constexpr const char* kSoftwareMask = "~0x200000000000000:~0x20000000";
constexpr const char* kSoftwarePeerVariable = "QVR_FAXCRYPTO_SOFTWARE_PEER";

// The nanoseconds of one call of work.
template <class Work>
std::int64_t timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// Our timing and theirs, in turns and ours first every other call: their nanoseconds into ns.
template <class Ours, class Theirs>
void inTurns(bool& oursFirst, Ours ours, Theirs theirs, std::int64_t (&ns)[2])
{
    if (oursFirst) {
        ns[0] = ours();
        ns[1] = theirs();
    } else {
        ns[1] = theirs();
        ns[0] = ours();
    }
    oursFirst = !oursFirst;
}

// The median of pairs' ratios, so that a pair the machine's load broke into counts as one pair and
// not by its length.
double medianRatio(std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// The library's digest beside libcrypto's on the same input, both with the processor's
// instructions, in turns and each first every other time: the time shown is the library's,
// libcrypto_ms libcrypto's and speed_ratio the library's speed over libcrypto's, pair by pair.
template <std::uint32_t Algorithm, const EVP_MD* (*Digest)()>
void digestBesideLibcrypto(benchmark::State& state)
{
    const auto& data = input();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    ZantorContainer* c = create_ZantorContainer(Algorithm);
    const auto ours = [&] {
        return timed([&] { c->hash_digest(c, data.data(), std::uint32_t(data.size()), md); });
    };
    const auto theirs = [&] {
        return timed([&] { EVP_Digest(data.data(), data.size(), md, &len, Digest(), nullptr); });
    };
    double theirsNs = 0;
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        std::int64_t ns[2] = {0, 0};
        inTurns(oursFirst, ours, theirs, ns);
        benchmark::DoNotOptimize(md[0]);
        state.SetIterationTime(double(ns[0]) / 1e9);
        theirsNs += double(ns[1]);
        ratios.push_back(double(ns[1]) / double(std::max<std::int64_t>(ns[0], 1)));
    }
    free_ZantorContainer(c);
    if (!ratios.empty()) {
        state.counters["libcrypto_ms"] = theirsNs / 1e6 / double(ratios.size());
        state.counters["speed_ratio"] = medianRatio(ratios);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// The peer's side: for each request byte, libcrypto's run and its nanoseconds (8 bytes); for a
// digest, the library's portable digest of the same input beside it, the two in turns (the library's
// nanoseconds first, then libcrypto's). Ends at the end of its input.
int serveSoftwareRuns()
{
    const auto& data = input();
    std::vector<unsigned char> out(data.size() + 16);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    zantor::cpu_kernels_force_portable(true);
    ZantorContainer* sha1 = create_ZantorContainer(ZT_ALG_SHA1);
    ZantorContainer* sha256 = create_ZantorContainer(ZT_ALG_SHA256);
    bool oursFirst = true;
    char request = 0;
    while (::read(0, &request, 1) == 1) {
        std::int64_t ns[2] = {0, 0};
        std::size_t answers = 1;
        if (request == kSoftwareAes) {
            ns[0] = timed([&] { evpAes256Cbc(true, data, out); });
        } else {
            ZantorContainer* c = request == kSoftwareSha1 ? sha1 : sha256;
            const auto ours = [&] { return timed([&] { c->hash_digest(c, data.data(), std::uint32_t(data.size()), md); }); };
            const auto theirs = [&] {
                return timed([&] {
                    EVP_Digest(data.data(), data.size(), md, &len,
                               request == kSoftwareSha1 ? EVP_sha1() : EVP_sha256(), nullptr);
                });
            };
            inTurns(oursFirst, ours, theirs, ns);
            answers = 2;
        }
        if (::write(1, ns, answers * sizeof(ns[0])) != static_cast<ssize_t>(answers * sizeof(ns[0])))
            return 1;
    }
    free_ZantorContainer(sha1);
    free_ZantorContainer(sha256);
    return 0;
}

// This side: the peer started once, on the first request; its `count` answers into ns, false when
// it cannot start or answer.
bool softwareRun(SoftwareRun run, std::int64_t* ns, std::size_t count)
{
    static plat::Process peer;
    static bool started = [] {
        plat::ProcessOptions options;
        options.environment = {{"OPENSSL_ia32cap", kSoftwareMask}, {kSoftwarePeerVariable, "1"}};
        options.pipeStdin = options.pipeStdout = true;
        return peer.start("/proc/self/exe", {}, options);
    }();
    if (!started || !peer.stdinPipe().write(std::string_view(reinterpret_cast<const char*>(&run), 1)))
        return false;
    auto* p = reinterpret_cast<char*>(ns);
    const std::size_t size = count * sizeof(*ns);
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = peer.stdoutPipe().read(p + got, size - got);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// libcrypto's AES in software, timed by the peer.
void BM_Aes256CbcOpenSslSoftware(benchmark::State& state)
{
    for (auto _ : state) {
        std::int64_t ns = 0;
        if (!softwareRun(kSoftwareAes, &ns, 1)) {
            state.SkipWithError("libcrypto's software peer did not answer");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input().size()));
}

// The library's portable digest beside libcrypto's in software, both timed by the peer in turns;
// speed_ratio is the median of the pairs' ratios, so a pair the machine's load broke into counts as
// one pair and not by its length.
template <SoftwareRun Run>
void portableBesideSoftware(benchmark::State& state)
{
    double theirs = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        std::int64_t ns[2] = {0, 0};
        if (!softwareRun(Run, ns, 2) || ns[0] <= 0) {
            state.SkipWithError("libcrypto's software peer did not answer");
            break;
        }
        state.SetIterationTime(double(ns[0]) / 1e9);
        theirs += double(ns[1]);
        ratios.push_back(double(ns[1]) / double(ns[0]));
    }
    if (!ratios.empty()) {
        state.counters["libcrypto_ms"] = theirs / 1e6 / double(ratios.size());
        state.counters["speed_ratio"] = medianRatio(ratios);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input().size()));
}

// One of the library's benchmarks with the processor's instructions turned off.
template <void (*Bench)(benchmark::State&)>
void portable(benchmark::State& state)
{
    zantor::cpu_kernels_force_portable(true);
    Bench(state);
    zantor::cpu_kernels_force_portable(false);
}

// A fixed peer key: generated once by libcrypto, in both forms.
struct Peer {
    EVP_PKEY* key;
    unsigned char xy[40];
};

const Peer& peer()
{
    static Peer p = [] {
        Peer out{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp160r1"), {}};
        BIGNUM *x = nullptr, *y = nullptr;
        EVP_PKEY_get_bn_param(out.key, "qx", &x);
        EVP_PKEY_get_bn_param(out.key, "qy", &y);
        BN_bn2binpad(x, out.xy, 20);
        BN_bn2binpad(y, out.xy + 20, 20);
        BN_free(x);
        BN_free(y);
        return out;
    }();
    return p;
}

// libcrypto's side of a key exchange: a key pair generated and the shared secret derived.
void evpEcdh(const Peer& other)
{
    unsigned char shared[20];
    EVP_PKEY* mine = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "secp160r1");
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, mine, nullptr);
    std::size_t len = sizeof(shared);
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, other.key);
    EVP_PKEY_derive(ctx, shared, &len);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(mine);
    benchmark::DoNotOptimize(shared[0]);
}

// A row's work beside libcrypto's key exchange, in turns: x_libcrypto is its time over libcrypto's.
template <class Ours> void besideEvpEcdh(benchmark::State& state, Ours&& ours)
{
    const Peer& other = peer();
    qvrbench::inTurns(
        state,
        [&](double&) {
            ours();
            return true;
        },
        [&](double&) {
            evpEcdh(other);
            return true;
        },
        "x_libcrypto", "");
}

void BM_EcdhSecp160r1Zantor(benchmark::State& state)
{
    const EcCurveRecord* curve = ec_curve_lookup(ZT_CURVE_SECP160R1);
    const Peer& other = peer();
    unsigned char priv[20], pub[40], shared[20];
    besideEvpEcdh(state, [&] {
        ZantorContainer* c = create_ZantorContainer(ZT_ALG_ECDH);
        c->ec_set_curve(c, 160, curve->p, 20, curve->a, 20, curve->b, 20, curve->gx, 20, curve->gy, 20, curve->n, 21);
        c->dh_generate_keypair(c, priv, pub);
        c->dh_compute_key(c, priv, other.xy, shared);
        free_ZantorContainer(c);
        benchmark::DoNotOptimize(shared[0]);
    });
}

void BM_EcdhSecp160r1OpenSsl(benchmark::State& state)
{
    const Peer& other = peer();
    for (auto _ : state)
        evpEcdh(other);
}

// The crypto layer, initialised once, with a session under the fax session's mappings.
std::uint32_t faxSession()
{
    static std::uint32_t session = [] {
        C_Initialize();
        std::uint32_t s = 0;
        C_OpenSession(&s);
        return s;
    }();
    return session;
}

// libcrypto's encryption of a 1023-byte fax block under the session's fixed IV.
void evpFaxBlock(const std::vector<unsigned char>& data, unsigned char (&out)[1024])
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int a = 0, b = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKey, CRAL_FIXED_IV);
    EVP_EncryptUpdate(ctx, out, &a, data.data(), 1023);
    EVP_EncryptFinal_ex(ctx, out + a, &b);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out[0]);
}

// A 1023-byte fax block as the fax session encrypts it: encrypt type, AES mapping, init, encrypt;
// beside libcrypto's, in turns (x_libcrypto its time over libcrypto's).
void BM_FaxBlockCral(benchmark::State& state)
{
    const std::uint32_t s = faxSession();
    std::uint32_t key = 0;
    C_ChangeCryptoMapping(s, CRAL_USE_SYMMETRIC, CRAL_ALG_AES, CRAL_MODE_CBC, CRAL_PAD_PKCS7, CRAL_KEY_256, CRAL_ENGINE_ZANTOR);
    C_ChangeEncryptType(s, CRAL_ENCRYPT_SYMMETRIC);
    C_UnwrapKey(s, 0, kKey, 32, &key);
    const auto& data = input();
    unsigned char out[1024], theirs[1024];
    qvrbench::inTurns(
        state,
        [&](double&) {
            std::uint32_t n = sizeof(out);
            C_ChangeEncryptType(s, CRAL_ENCRYPT_SYMMETRIC);
            C_ChangeCryptoMapping(s, CRAL_USE_SYMMETRIC, CRAL_ALG_AES, CRAL_MODE_CBC, CRAL_PAD_PKCS7,
                                  CRAL_KEY_256, CRAL_ENGINE_ZANTOR);
            C_EncryptInit(s, key);
            C_Encrypt(s, data.data(), 1023, out, &n);
            benchmark::DoNotOptimize(out[0]);
            return true;
        },
        [&](double&) {
            evpFaxBlock(data, theirs);
            return true;
        },
        "x_libcrypto", "");
    C_DeleteKey(s, key);
    if (std::memcmp(out, theirs, sizeof(out)) != 0)
        state.SkipWithError("the fax block differs from libcrypto's");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1023);
}

void BM_FaxBlockOpenSsl(benchmark::State& state)
{
    const auto& data = input();
    unsigned char out[1024];
    for (auto _ : state)
        evpFaxBlock(data, out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1023);
}

// The key exchange of one side: the EC pair, its blob, the peer's blob imported and the shared key;
// beside libcrypto's key generation with derive, in turns.
void BM_KeyExchangeCral(benchmark::State& state)
{
    const std::uint32_t s = faxSession();
    const Peer& other = peer();
    unsigned char peerBlob[240] = {};
    peerBlob[91] = 20;
    peerBlob[167] = 20;
    std::memcpy(peerBlob + 92, other.xy, 20);
    std::memcpy(peerBlob + 168, other.xy + 20, 20);
    unsigned char blob[240];
    besideEvpEcdh(state, [&] {
        std::uint32_t pair = 0, imported = 0, shared = 0, n = sizeof(blob);
        C_ChangeCryptoMapping(s, CRAL_USE_ASYMMETRIC, CRAL_ALG_EC, 0, 0, CRAL_KEY_160, CRAL_ENGINE_ZANTOR);
        C_GenerateKeyPair(s, &pair);
        C_ChangeEncryptType(s, CRAL_ENCRYPT_ASYMMETRIC);
        C_WrapKey(s, 0, pair, blob, &n);
        C_UnwrapKey(s, 0, peerBlob, sizeof(peerBlob), &imported);
        C_DeriveKeyEx(s, pair, imported, CRAL_KEY_256, &shared);
        C_DeleteKey(s, shared);
        C_DeleteKey(s, imported);
        C_DeleteKey(s, pair);
        benchmark::DoNotOptimize(blob[0]);
    });
}

} // namespace

BENCHMARK(aesBesideLibcrypto<true>)
    ->Name("BM_Aes256CbcZantor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aes256CbcOpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(aesBesideLibcrypto<false>)
    ->Name("BM_Aes256CbcDecryptZantor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aes256CbcDecryptOpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(digestBesideLibcrypto<ZT_ALG_SHA1, EVP_sha1>)
    ->Name("BM_Sha1Zantor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha1OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(digestBesideLibcrypto<ZT_ALG_SHA256, EVP_sha256>)
    ->Name("BM_Sha256Zantor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256OpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(portable<aes256CbcZantorAlone>)->Name("BM_Aes256CbcPortable")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aes256CbcOpenSslSoftware)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(portableBesideSoftware<kSoftwareSha1>)->Name("BM_Sha1Portable")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(portableBesideSoftware<kSoftwareSha256>)->Name("BM_Sha256Portable")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcdhSecp160r1Zantor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EcdhSecp160r1OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FaxBlockCral)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FaxBlockOpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyExchangeCral)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The software peer's runs when this is the peer; else the benchmarks, their repetitions
// interleaved, so a change of the machine's load between two rows does not pass for a difference
// between them (the command line may say otherwise).
int main(int argc, char** argv)
{
    if (std::getenv(kSoftwarePeerVariable))
        return serveSoftwareRuns();
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    using qvrbench::Goal;
    return qvrbench::runWithGoals(
        argc, argv, {interleave},
        {{"BM_Aes256CbcZantor", "BM_Aes256CbcOpenSsl", Goal::SpeedAtLeast, 0.8, "speed_ratio"},
         {"BM_Aes256CbcDecryptZantor", "BM_Aes256CbcDecryptOpenSsl", Goal::SpeedAtLeast, 0.8, "speed_ratio"},
         {"BM_Sha1Zantor", "libcrypto", Goal::SpeedAtLeast, 0.8, "speed_ratio"},
         {"BM_Sha256Zantor", "libcrypto", Goal::SpeedAtLeast, 0.8, "speed_ratio"},
         {"BM_Sha1Portable", "libcrypto in software", Goal::SpeedAtLeast, 0.8, "speed_ratio"},
         {"BM_Sha256Portable", "libcrypto in software", Goal::SpeedAtLeast, 0.8, "speed_ratio"},
         {"BM_EcdhSecp160r1Zantor", "BM_EcdhSecp160r1OpenSsl", Goal::TimeWithin, 3, "x_libcrypto"},
         {"BM_FaxBlockCral", "BM_FaxBlockOpenSsl", Goal::TimeWithin, 3, "x_libcrypto"},
         {"BM_KeyExchangeCral", "BM_EcdhSecp160r1OpenSsl", Goal::TimeWithin, 3, "x_libcrypto"}});
}
