// The key store (records read by part, serialized sizes, identifiers, protection, the trees, split
// shares, the built-in checks) and the key file (saved and loaded keys, its fields, damaged files and
// failed saves that lose nothing, the key-file key's own file).
#include "oracle.h"

#include "cral/cral.h"
#include "cral/keystore.h"
#include "cral/session.h"
#include "cral/store_calls.h"
#include "plat/folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

using namespace cral;
using oracle::Bytes;
namespace fs = std::filesystem;

namespace {

class Store : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(C_Initialize(), CRAL_OK);
        ASSERT_EQ(C_OpenSession(&session_), CRAL_OK);
    }
    void TearDown() override { C_Finalize(); }

    std::uint32_t session_ = 0;
    struct stat st_ {};
};

struct StoreFree {
    void operator()(KeyStore* s) const { keystore_destroy(&s); }
};
using StorePtr = std::unique_ptr<KeyStore, StoreFree>;

SecretKeyRecord secret(std::uint32_t type, std::uint32_t length, std::uint8_t fill)
{
    SecretKeyRecord r{0, type | KEY_ATTR_PRIVATE, length, {}};
    std::memset(r.value, fill, length);
    return r;
}

EcKeyRecord ecPair()
{
    EcKeyRecord r{};
    r.flags = KEY_TYPE_EC | KEY_ATTR_PUBLIC | KEY_ATTR_PRIVATE;
    r.curve = 709;
    r.d.length = r.x.length = r.y.length = 20;
    std::memset(r.d.value, 1, 20);
    std::memset(r.x.value, 2, 20);
    std::memset(r.y.value, 3, 20);
    return r;
}

std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(Store, ReadsByPart)
{
    KeyStore* store = layer_store();
    std::uint32_t rsa = 0;
    ASSERT_EQ(store_generate(store, session_, KEY_TYPE_RSA | 0x18, 1024, &rsa), KS_OK);
    auto r = std::make_unique<RsaKeyRecord>();
    ASSERT_EQ(store_read(store, KEY_TYPE_RSA | KEY_ATTR_PUBLIC, rsa, r.get()), KS_OK);
    EXPECT_EQ(r->c[0].length, 0u) << "no private exponent";
    EXPECT_EQ(r->c[2].length, 128u);
    EXPECT_EQ(r->flags & KEY_ATTR_PRIVATE, 0u);
    ASSERT_EQ(store_read(store, KEY_TYPE_RSA | KEY_ATTR_PRIVATE, rsa, r.get()), KS_OK);
    EXPECT_EQ(r->c[1].length, 0u) << "no public exponent";
    EXPECT_EQ(r->c[0].length, 128u);
    SecretKeyRecord aes = secret(KEY_TYPE_AES, 16, 7), back{};
    std::uint32_t id = 0;
    ASSERT_EQ(store_import(store, KEY_TYPE_AES | KEY_ATTR_PRIVATE, &aes, &id), KS_OK);
    EXPECT_EQ(store_read(store, KEY_TYPE_AES, id, &back), KS_KIND_MISMATCH) << "read as 0x80";
    EXPECT_EQ(store_read(store, KEY_TYPE_DES | KEY_ATTR_PRIVATE, id, &back), KS_KIND_MISMATCH);
    EXPECT_EQ(store_read(store, KEY_TYPE_AES | KEY_ATTR_PRIVATE, 4242, &back), KS_NOT_FOUND);
    ASSERT_EQ(store_read(store, KEY_TYPE_AES | KEY_ATTR_PRIVATE, id, &back), KS_OK);
    EXPECT_EQ(Bytes(back.value, back.value + back.length), Bytes(16, 7));
    EXPECT_EQ(store_remove(store, 4242), KS_NOT_FOUND);
    EXPECT_EQ(store_generate(store, session_, 0x20000, 128, &id), KS_NOT_SUPPORTED);
}

TEST(KeyRecords, SerializedSizes)
{
    const EcKeyRecord ec = ecPair();
    EXPECT_EQ(keyrecord_serialized_size(KEY_TYPE_EC, &ec, false), 84u);
    EXPECT_EQ(keyrecord_serialized_size(KEY_TYPE_EC, &ec, true), 100u);
    EXPECT_EQ(wrapped_length(8), 16u);
    EXPECT_EQ(wrapped_length(0), 8u);
    const SecretKeyRecord twenty = secret(KEY_TYPE_AES, 20, 1);
    EXPECT_EQ(keyrecord_serialized_size(KEY_TYPE_AES, &twenty, true), 16u + 32u) << "20 bytes padded to 24 wrap to 32";
    EXPECT_EQ(keyrecord_serialized_size(KEY_TYPE_AES, &twenty, false), 32u);
    EXPECT_EQ(keyrecord_serialized_size(0x20000, &twenty, false), 0u) << "an unknown type";
    // damaged serialized bytes do not read as a record
    Bytes bytes(100);
    const std::size_t n = keyrecord_serialize(KEY_TYPE_EC, &ec, false, nullptr, bytes.data());
    EcKeyRecord back{};
    EXPECT_TRUE(keyrecord_deserialize(KEY_TYPE_EC, &back, false, nullptr, bytes.data(), n));
    EXPECT_TRUE(keyrecord_equal(KEY_TYPE_EC, &back, &ec));
    EXPECT_FALSE(keyrecord_deserialize(KEY_TYPE_EC, &back, false, nullptr, bytes.data(), n - 1));
    bytes[12] = 73; // a length beyond the 72-byte field
    EXPECT_FALSE(keyrecord_deserialize(KEY_TYPE_EC, &back, false, nullptr, bytes.data(), n));
}

TEST(KeyStores, IdentifiersProtectionAndTrees)
{
    StorePtr a(keystore_create()), b(keystore_create());
    std::uint32_t ids[2][3];
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 3; ++i) {
            SecretKeyRecord r = secret(KEY_TYPE_AES, 16, std::uint8_t(i));
            ASSERT_EQ(keystore_add(r.flags, &r, (s ? b : a).get(), &ids[s][i]), KS_OK);
            EXPECT_EQ(r.id, ids[s][i]) << "the record carries its id";
        }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ids[0][i], ids[1][i]) << "a fresh store hands out the same sequence";
    // an own id in use: 4, both trees unchanged
    KeyStore* s = a.get();
    SecretKeyRecord r = secret(KEY_TYPE_AES, 16, 9);
    std::uint32_t id = ids[0][1];
    EXPECT_EQ(keystore_add(r.flags | KEY_ATTR_OWN_ID, &r, s, &id), KS_ID_IN_USE);
    EXPECT_EQ(keystore_index_tree(s)->count, 3u);
    EXPECT_EQ(keystore_record_tree(s)->count, 3u);
    // protecting twice keeps the bytes; unprotect gives the plain form back
    const KeyBlob* blob = keystore_record_blob(ids[0][0], s);
    const Bytes plain(blob->buffer, blob->buffer + blob->used);
    ASSERT_EQ(keystore_protect(KEY_TYPE_AES, ids[0][0], s), KS_OK);
    blob = keystore_record_blob(ids[0][0], s);
    const Bytes wrapped(blob->buffer, blob->buffer + blob->used);
    EXPECT_EQ(wrapped.size(), 16u + 24u);
    ASSERT_EQ(keystore_protect(KEY_TYPE_AES, ids[0][0], s), KS_OK);
    blob = keystore_record_blob(ids[0][0], s);
    EXPECT_EQ(Bytes(blob->buffer, blob->buffer + blob->used), wrapped);
    ASSERT_EQ(keystore_unprotect(KEY_TYPE_AES, ids[0][0], s), KS_OK);
    ASSERT_EQ(keystore_unprotect(KEY_TYPE_AES, ids[0][0], s), KS_OK);
    blob = keystore_record_blob(ids[0][0], s);
    EXPECT_EQ(Bytes(blob->buffer, blob->buffer + blob->used), plain);
    // a root with two children removed: every other id still found, breadth-first order kept
    StorePtr t(keystore_create());
    for (std::uint32_t own : {50u, 30u, 70u, 20u, 40u, 60u, 80u}) {
        SecretKeyRecord k = secret(KEY_TYPE_DES, 8, std::uint8_t(own));
        std::uint32_t kid = own;
        ASSERT_EQ(keystore_add(k.flags | KEY_ATTR_OWN_ID, &k, t.get(), &kid), KS_OK);
    }
    std::uint32_t listed[7], count = 0;
    ASSERT_EQ(keystore_list_keys(keystore_index_tree(t.get()), listed, &count), KS_OK);
    EXPECT_EQ(std::vector<std::uint32_t>(listed, listed + count), (std::vector<std::uint32_t>{50, 30, 70, 20, 40, 60, 80}));
    ASSERT_EQ(keystore_remove(50, t.get()), KS_OK);
    ASSERT_EQ(keystore_list_keys(keystore_index_tree(t.get()), listed, &count), KS_OK);
    EXPECT_EQ(std::vector<std::uint32_t>(listed, listed + count), (std::vector<std::uint32_t>{60, 30, 70, 20, 40, 80}));
    for (std::uint32_t left : {20u, 30u, 40u, 60u, 70u, 80u}) {
        SecretKeyRecord back{};
        EXPECT_EQ(keystore_get(KEY_TYPE_DES, left, &back, t.get()), KS_OK) << left;
        EXPECT_EQ(back.value[0], std::uint8_t(left));
    }
    EXPECT_EQ(keystore_remove(50, t.get()), KS_NOT_FOUND);
}

TEST(KeyStores, ProtectedRecordThatFailsItsCheckDoesNotRead)
{
    StorePtr s(keystore_create());
    SecretKeyRecord r = secret(KEY_TYPE_AES, 32, 5);
    std::uint32_t id = 0;
    ASSERT_EQ(keystore_add(r.flags | KEY_ATTR_PROTECTED, &r, s.get(), &id), KS_OK);
    const KeyBlob* blob = keystore_record_blob(id, s.get());
    blob->buffer[blob->used - 1] ^= 0x01; // one bit of the wrapped value flipped
    SecretKeyRecord back{};
    EXPECT_EQ(keystore_get(r.flags, id, &back, s.get()), KS_DAMAGED) << "not 0xCC bytes passed on as a key";
}

TEST(KeyRecords, SplitAndJoin)
{
    const EcKeyRecord ec = ecPair();
    auto a = std::make_unique<EcKeyRecord>(), b = std::make_unique<EcKeyRecord>(), joined = std::make_unique<EcKeyRecord>();
    ASSERT_EQ(keyrecord_split(KEY_TYPE_EC, &ec, a.get(), b.get()), 0);
    EXPECT_NE(std::memcmp(a->d.value, ec.d.value, 20), 0) << "a share is not the value";
    ASSERT_EQ(keyrecord_join(KEY_TYPE_EC, joined.get(), a.get(), b.get()), 0);
    EXPECT_TRUE(keyrecord_equal(KEY_TYPE_EC, joined.get(), &ec));
    b->x.length = 19;
    EXPECT_EQ(keyrecord_join(KEY_TYPE_EC, joined.get(), a.get(), b.get()), KS_SHARES_DISAGREE);
    b->x.length = 20;
    b->curve = 409;
    EXPECT_EQ(keyrecord_join(KEY_TYPE_EC, joined.get(), a.get(), b.get()), KS_SHARES_DISAGREE);
}

TEST_F(Store, BuiltInChecksPass)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(keystore_check_store(), 0);
    EXPECT_EQ(keystore_check_split(), 0);
    EXPECT_EQ(keystore_check_serializers(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(keystore_check_stages(session_), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stage 1 OK\nStage 2 OK\nStage 3 OK\n");
}

TEST_F(Store, KeyFileSavesAndLoadsKeysUnderTheirIds)
{
    KeyStore* store = layer_store();
    EcKeyRecord ec = ecPair();
    SecretKeyRecord aes = secret(KEY_TYPE_AES, 32, 0x3c), one = secret(KEY_TYPE_DES, 8, 0x11);
    std::uint32_t ecId = 0, aesId = 0, oneId = 1;
    ASSERT_EQ(store_import(store, ec.flags, &ec, &ecId), KS_OK);
    ASSERT_EQ(store_import(store, aes.flags | KEY_ATTR_PROTECTED, &aes, &aesId), KS_OK);
    ASSERT_EQ(keystore_add(one.flags | KEY_ATTR_OWN_ID, &one, store, &oneId), KS_OK);
    const fs::path file = plat::userDataDir() / "keys.bin";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(C_SaveKeys(session_, file.c_str()), CRAL_OK);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // the entry of key 1 carries its identifier complemented: FE FF FF FF
    const std::string bytes = fileBytes(file);
    bool found = false;
    for (std::size_t pos = 0; pos + 12 <= bytes.size();) {
        std::uint32_t length, id;
        std::memcpy(&length, bytes.data() + pos, 4);
        std::memcpy(&id, bytes.data() + pos + 4, 4);
        if (~id == 1u) {
            EXPECT_EQ(oracle::hex(reinterpret_cast<const std::uint8_t*>(bytes.data() + pos + 4), 4), "feffffff");
            found = true;
        }
        pos += 12 + length;
    }
    EXPECT_TRUE(found);
    // loading into an emptied store brings back every key under its old id, with its kind
    keystore_clear(store);
    ASSERT_EQ(C_LoadKeys(session_, file.c_str()), CRAL_OK);
    EXPECT_EQ(keystore_index_tree(store)->count, 3u);
    SecretKeyRecord back{};
    ASSERT_EQ(store_read(store, KEY_TYPE_AES | KEY_ATTR_PRIVATE, aesId, &back), KS_OK);
    EXPECT_EQ(Bytes(back.value, back.value + back.length), Bytes(32, 0x3c));
    std::uint32_t flags = 0;
    ASSERT_EQ(keystore_flags(aesId, store, &flags), KS_OK);
    EXPECT_EQ(flags, aes.flags | KEY_ATTR_PROTECTED);
    EcKeyRecord ecBack{};
    ASSERT_EQ(store_read(store, KEY_TYPE_EC | 0x18, ecId, &ecBack), KS_OK);
    EXPECT_TRUE(keyrecord_equal(KEY_TYPE_EC, &ecBack, &ec));
}

TEST_F(Store, DamagedFilesAndFailedSavesLoseNothing)
{
    KeyStore* store = layer_store();
    SecretKeyRecord aes = secret(KEY_TYPE_AES, 16, 0x5a);
    std::uint32_t id = 0;
    ASSERT_EQ(store_import(store, aes.flags, &aes, &id), KS_OK);
    const fs::path file = plat::userDataDir() / "keys.bin";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(C_SaveKeys(session_, file.c_str()), CRAL_OK);
    const std::string good = fileBytes(file);
    // a damaged entry: refused, and the store keeps its keys
    std::string damaged = good;
    damaged[damaged.size() - 1] ^= 0x40;
    const fs::path bad = plat::userDataDir() / "bad.bin";
    std::ofstream(bad, std::ios::binary) << damaged;
    EXPECT_EQ(C_LoadKeys(session_, bad.c_str()), CRAL_FUNCTION_FAILED);
    std::ofstream(bad, std::ios::binary) << good.substr(0, good.size() - 3);
    EXPECT_EQ(C_LoadKeys(session_, bad.c_str()), CRAL_FUNCTION_FAILED) << "a truncated file";
    EXPECT_EQ(keystore_index_tree(store)->count, 1u);
    EXPECT_EQ(C_LoadKeys(session_, (plat::userDataDir() / "none.bin").c_str()), CRAL_FUNCTION_FAILED);
    // a save that cannot be made leaves the old file whole
    ASSERT_EQ(store_remove(store, id), KS_OK);
    EXPECT_EQ(C_SaveKeys(session_, file.c_str()), CRAL_FUNCTION_FAILED) << "nothing to save";
    EXPECT_EQ(fileBytes(file), good);
    EXPECT_EQ(C_SaveKeys(session_, (plat::userDataDir() / "no" / "such" / "folder.bin").c_str()), CRAL_FUNCTION_FAILED);
    // the key-file key is this user's own 0600 file; a loose one is refused
    const fs::path keyFile = plat::userConfigDir() / "qvr" / "faxcrypto.key";
    ASSERT_TRUE(fs::exists(keyFile));
    ASSERT_EQ(::stat(keyFile.c_str(), &st_), 0);
    EXPECT_EQ(st_.st_mode & 0777, 0600u);
    ::chmod(keyFile.c_str(), 0644);
    EXPECT_EQ(C_LoadKeys(session_, file.c_str()), CRAL_FUNCTION_FAILED);
    ::chmod(keyFile.c_str(), 0600);
    EXPECT_EQ(C_LoadKeys(session_, file.c_str()), CRAL_OK);
}
