// The crypto session wrapper: sessions that close with their last key, keys that delete themselves,
// the key exchange between two sessions, the wrapper's own checks and its VF_CRAL_SDK lines.
#include "crypto/SCrALSession.h"

#include "core/SLogger.h"
#include "cral/cral.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace VeltorFramework;

namespace {

// Logging of VF_CRAL_SDK to the debugger output, captured.
class CryptoWrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path module = qvrtest::currentHome().root() / "FaxCore.so";
        std::ofstream(fs::path(module).replace_extension(".ini")) << "[Modules]\nVF_CRAL_SDK=1\n";
        Logger::setModulePathForTesting(module);
    }
    void TearDown() override { Logger::setModulePathForTesting({}); }
};

// One side of the exchange: a session, its pair and its public key's blob.
struct Side {
    SCrALSession session;
    SCrALKey pair;
    std::vector<std::uint8_t> blob;

    Side()
    {
        EXPECT_EQ(session.open(), SUCCESS);
        EXPECT_EQ(session.generateKeyPair(pair), SUCCESS);
        blob.assign(pair.wrappedSize(), 0);
        std::uint32_t n = std::uint32_t(blob.size());
        EXPECT_EQ(pair.wrap(blob.data(), n), SUCCESS);
        EXPECT_EQ(n, 240u);
    }
};

} // namespace

TEST_F(CryptoWrapper, KeyExchangeGivesBothSidesOneKey)
{
    Side host, device;
    SCrALKey deviceKey, hostKey, k1, k2;
    ASSERT_EQ(host.session.unwrapKey(device.blob.data(), 240, deviceKey), SUCCESS);
    ASSERT_EQ(device.session.unwrapKey(host.blob.data(), 240, hostKey), SUCCESS);
    ASSERT_EQ(host.session.deriveKey(host.pair, deviceKey, 1, k1), SUCCESS);
    ASSERT_EQ(device.session.deriveKey(device.pair, hostKey, 1, k2), SUCCESS);
    EXPECT_EQ(k1.mapping()->keySize, 240u);
    const std::vector<std::uint8_t> page(1023, 0x5a);
    std::vector<std::uint8_t> c1(k1.encryptedSize(1023)), c2(c1.size());
    std::uint32_t n1 = std::uint32_t(c1.size()), n2 = n1;
    ASSERT_EQ(k1.symmetricEncrypt(page.data(), 1023, c1.data(), n1), SUCCESS);
    ASSERT_EQ(k2.symmetricEncrypt(page.data(), 1023, c2.data(), n2), SUCCESS);
    EXPECT_EQ(n1, 1024u);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(k1.encryptedSize(32), 48u);
    EXPECT_EQ(k1.encryptedSize(0), 16u);
    EXPECT_EQ(k1.wrappedSize(), 44u);
    SCrALKey none;
    EXPECT_EQ(none.wrappedSize(), 1u);
    EXPECT_EQ(none.encryptedSize(5), 1u);
}

TEST_F(CryptoWrapper, WrapperChecksAndLibraryErrorsInTheLog)
{
    plat::TraceCapture trace;
    Side host, device;
    SCrALKey peer, derived, small;
    ASSERT_EQ(host.session.unwrapKey(device.blob.data(), 240, peer), SUCCESS);
    // size flag 2 asks the library for size code 16
    EXPECT_EQ(host.session.deriveKey(host.pair, peer, 2, small), INVALID_KEY);
    EXPECT_TRUE(trace.contains("SCrALSessionInstance::deriveKey: C_DeriveKeyEx failed: Key size is invalid"));
    // an AES key has no public part: refused without a library call
    ASSERT_EQ(host.session.deriveKey(host.pair, peer, 0, derived), SUCCESS);
    trace.clear();
    std::vector<std::uint8_t> out(240);
    std::uint32_t n = 240;
    EXPECT_EQ(derived.wrap(out.data(), n), INVALID_KEY);
    EXPECT_TRUE(trace.lines().empty());
    // the EC pair is not a symmetric key
    EXPECT_EQ(host.pair.symmetricEncrypt(out.data(), 16, out.data(), n), INVALID_KEY);
    // a library failure: a blob of the wrong length
    EXPECT_EQ(host.session.unwrapKey(device.blob.data(), 239, small), INVALID_KEY);
    EXPECT_TRUE(trace.contains("SCrALSessionInstance::unwrapKey: C_UnwrapKey failed: Key size is invalid"));
    // an output buffer too small for the blob
    n = 100;
    EXPECT_EQ(host.pair.wrap(out.data(), n), UNKNOWN);
    EXPECT_TRUE(trace.contains("SCrALSessionInstance::wrapKey: C_WrapKey failed: Invalid parameter"));
    EXPECT_STREQ(crALErrorName(13), L"KMM is invalid");
    EXPECT_STREQ(crALErrorName(3), L"unknown");
    EXPECT_EQ(crALResult(6), NOT_SUPPORTED);
}

TEST_F(CryptoWrapper, SessionsOpenOnceAndCloseWithTheirLastKey)
{
    SCrALSession session;
    SCrALKey key;
    EXPECT_EQ(session.generateKeyPair(key), MISUSE) << "not open";
    session.close(); // closed: nothing
    ASSERT_EQ(session.open(), SUCCESS);
    EXPECT_EQ(session.open(), MISUSE);
    ASSERT_EQ(session.generateKeyPair(key), SUCCESS);
    std::uint32_t probe = 0;
    ASSERT_EQ(C_OpenSession(&probe), CRAL_OK);
    // a key generated again lets go of (and deletes) the one it held
    std::vector<std::uint8_t> blob(240);
    std::uint32_t n = 240;
    ASSERT_EQ(key.wrap(blob.data(), n), SUCCESS);
    const std::uint32_t first = (std::uint32_t(blob[0]) << 24) | (std::uint32_t(blob[1]) << 16) |
                                (std::uint32_t(blob[2]) << 8) | blob[3];
    ASSERT_EQ(session.generateKeyPair(key), SUCCESS);
    EXPECT_EQ(C_DeleteKey(probe, first), CRAL_KMM_INVALID);
    // closing the session deletes its keys first: the library keeps keys past a session's close
    const std::uint32_t handle = probe - 1; // the wrapper's session was opened just before
    n = 240;
    ASSERT_EQ(key.wrap(blob.data(), n), SUCCESS);
    const std::uint32_t second = (std::uint32_t(blob[0]) << 24) | (std::uint32_t(blob[1]) << 16) |
                                 (std::uint32_t(blob[2]) << 8) | blob[3];
    session.close();
    EXPECT_EQ(C_ChangeEncryptType(handle, 0), CRAL_SESSION_HANDLE_INVALID) << "close forgets the handle";
    EXPECT_EQ(C_DeleteKey(probe, second), CRAL_KMM_INVALID) << "the key went before the session";
    EXPECT_FALSE(key.empty());
    key.reset();
    EXPECT_TRUE(key.empty());
    SCrALSession other;
    ASSERT_EQ(other.open(), SUCCESS);
    SCrALKey kept;
    ASSERT_EQ(other.generateKeyPair(kept), SUCCESS);
    n = 240;
    ASSERT_EQ(kept.wrap(blob.data(), n), SUCCESS);
    const std::uint32_t keptId = (std::uint32_t(blob[0]) << 24) | (std::uint32_t(blob[1]) << 16) |
                                 (std::uint32_t(blob[2]) << 8) | blob[3];
    const std::uint32_t otherHandle = probe + 1;
    other = SCrALSession(); // the session object goes; its key still holds the session
    EXPECT_EQ(C_ChangeEncryptType(otherHandle, 0), CRAL_OK);
    kept.reset(); // the last holder: the key is deleted, then the session closes
    EXPECT_EQ(C_DeleteKey(probe, keptId), CRAL_KMM_INVALID);
    EXPECT_EQ(C_ChangeEncryptType(otherHandle, 0), CRAL_SESSION_HANDLE_INVALID);
    C_CloseSession(probe);
}
