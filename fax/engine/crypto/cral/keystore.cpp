// The key store: two identifier trees, serialized records, protection under the store key.
#include "cral/keystore.h"

#include "cral/random_entries.h"
#include "zantor/codes.h"
#include "zantor/ec_curves.h"
#include "zantor/lcg.h"
#include "zantor/random_source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace cral {

struct KeyStore {
    KeyTree records;
    KeyTree index;
    std::uint32_t recordState;
    std::uint32_t keyState;
    std::uint8_t* work;   // serialization work buffer
    std::uint8_t* second; // second buffer
    zantor::AesKeySchedule schedule;
};

namespace {

constexpr std::size_t kDescriptorSize = 164;
constexpr std::size_t kBufferSize = KEYRECORD_MAX_SERIALIZED;

// The process-wide pool whose first 16 bytes are the store key, and the stores alive: the pool is
// refilled only while none is, so a second store (the built-in checks make their own) leaves the
// protected records of the first readable.
std::uint8_t g_pool[1024];
int g_stores = 0;

// Sets each round-key word of the schedule to 0xCC.
void wipeSchedule(zantor::AesKeySchedule* ks)
{
    std::memset(ks->rk, 0xcc, sizeof(ks->rk));
}

// Expands the store key into the schedule for writing or reading a protected record.
void setSchedule(KeyStore* s, bool decrypt)
{
    std::uint8_t key[16];
    std::memcpy(key, g_pool, 16);
    if (decrypt)
        zantor::aes_expand_decrypt_key(key, 128, &s->schedule);
    else
        zantor::aes_expand_encrypt_key(key, 128, &s->schedule);
    std::memset(key, 0xcc, sizeof(key));
}

KeyNode* find(const KeyTree* t, std::uint32_t key)
{
    KeyNode* n = t->root;
    while (n && n->key != key)
        n = key < n->key ? n->left : n->right;
    return n;
}

void freeBlob(KeyBlob& b)
{
    if (b.buffer) {
        zantor::ZTWipe(b.buffer, b.capacity);
        std::free(b.buffer);
    }
    b = {};
}

// Replaces a blob's content, reusing the buffer when it is large enough.
bool setBlob(KeyBlob& b, const std::uint8_t* data, std::size_t size)
{
    if (size > b.capacity || !b.buffer) {
        std::uint8_t* fresh = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
        if (!fresh)
            return false;
        const std::uint32_t attributes = b.attributes;
        freeBlob(b);
        b.attributes = attributes;
        b.buffer = fresh;
        b.capacity = std::uint32_t(size);
    }
    std::memcpy(b.buffer, data, size);
    b.used = std::uint32_t(size);
    return true;
}

// Inserts a leaf with a copy of `data`: 4 for an identifier in use, 2 without memory.
int insert(KeyTree* t, std::uint32_t key, std::uint32_t attributes, const std::uint8_t* data, std::size_t size)
{
    KeyNode* parent = nullptr;
    KeyNode** at = &t->root;
    while (*at) {
        if ((*at)->key == key)
            return KS_ID_IN_USE;
        parent = *at;
        at = key < parent->key ? &parent->left : &parent->right;
    }
    KeyNode* n = new (std::nothrow) KeyNode{key, parent, nullptr, nullptr, {attributes, 0, 0, nullptr}, 0};
    if (!n)
        return KS_NO_MEMORY;
    if (!setBlob(n->blob, data, size)) {
        delete n;
        return KS_NO_MEMORY;
    }
    *at = n;
    ++t->count;
    return KS_OK;
}

// Removes a node: one with two children takes the key and blob of the smallest of its right subtree,
// which goes instead.
int remove(KeyTree* t, std::uint32_t key)
{
    KeyNode* n = find(t, key);
    if (!n)
        return KS_NOT_FOUND;
    if (n->left && n->right) {
        KeyNode* m = n->right;
        while (m->left)
            m = m->left;
        freeBlob(n->blob);
        n->key = m->key;
        n->blob = m->blob;
        m->blob = {};
        n = m;
    }
    KeyNode* child = n->left ? n->left : n->right;
    if (child)
        child->parent = n->parent;
    if (!n->parent)
        t->root = child;
    else if (n->parent->left == n)
        n->parent->left = child;
    else
        n->parent->right = child;
    freeBlob(n->blob);
    delete n;
    --t->count;
    return KS_OK;
}

// Frees every node bottom-up without recursion.
void clear(KeyTree* t)
{
    KeyNode* n = t->root;
    while (n) {
        if (n->left) {
            n = n->left;
        } else if (n->right) {
            n = n->right;
        } else {
            KeyNode* parent = n->parent;
            if (parent)
                (parent->left == n ? parent->left : parent->right) = nullptr;
            freeBlob(n->blob);
            delete n;
            n = parent;
        }
    }
    t->root = nullptr;
    t->count = 0;
}

// Draws an identifier not in the tree from the generator state, and keeps it as the new state.
std::uint32_t draw(std::uint32_t* state, const KeyTree* t)
{
    zantor::lcg_seed(std::int32_t(*state));
    std::uint32_t id;
    do
        id = std::uint32_t(zantor::lcg_next());
    while (id == 0 || find(t, id)); // 0 stands for "no key" in the layer's calls
    *state = id;
    return id;
}

struct Descriptor {
    std::uint32_t keyId;
    std::uint32_t recordId;
    std::uint32_t reserved;
    std::uint32_t keyIdAgain;
    std::uint32_t flags;
    std::uint8_t zero[144];
};
static_assert(sizeof(Descriptor) == kDescriptorSize);

const Descriptor* descriptorOf(const KeyStore* s, std::uint32_t keyId)
{
    const KeyNode* n = find(&s->index, keyId);
    return n ? reinterpret_cast<const Descriptor*>(n->blob.buffer) : nullptr;
}

} // namespace

KeyStore* keystore_create()
{
    KeyStore* s = new (std::nothrow) KeyStore{};
    if (!s)
        return nullptr;
    s->recordState = KEYSTORE_FIRST_RECORD_STATE;
    s->keyState = KEYSTORE_FIRST_KEY_STATE;
    s->work = static_cast<std::uint8_t*>(std::calloc(1, kBufferSize));
    s->second = static_cast<std::uint8_t*>(std::calloc(1, kBufferSize));
    if (!s->work || !s->second || (g_stores == 0 && zantor::crypto_random_bytes(g_pool, sizeof(g_pool)) != 0)) {
        std::free(s->work);
        std::free(s->second);
        delete s;
        return nullptr;
    }
    wipeSchedule(&s->schedule);
    ++g_stores;
    return s;
}

void keystore_destroy(KeyStore** store)
{
    if (!store || !*store)
        return;
    KeyStore* s = *store;
    clear(&s->records);
    clear(&s->index);
    zantor::ZTWipe(s->work, kBufferSize);
    zantor::ZTWipe(s->second, kBufferSize);
    std::free(s->work);
    std::free(s->second);
    delete s;
    *store = nullptr;
    --g_stores;
}

int keystore_add(std::uint32_t flags, void* record, KeyStore* s, std::uint32_t* keyId)
{
    if (!record || !s || !keyId)
        return KS_MISSING;
    const std::uint32_t type = key_type(flags);
    if (!keyrecord_layout_size(type))
        return KS_NOT_SUPPORTED;
    std::uint32_t id;
    if (flags & KEY_ATTR_OWN_ID) {
        id = *keyId;
        if (id == 0 || find(&s->index, id))
            return KS_ID_IN_USE;
    } else {
        id = draw(&s->keyState, &s->index);
    }
    std::memcpy(record, &id, 4);
    const bool wrapped = flags & KEY_ATTR_PROTECTED;
    if (wrapped)
        setSchedule(s, false);
    const std::uint32_t recordId = draw(&s->recordState, &s->records);
    const std::size_t size = keyrecord_serialize(type, record, wrapped, &s->schedule, s->work);
    int rc = insert(&s->records, recordId, flags & 0x7f, s->work, size);
    zantor::ZTWipe(s->work, size);
    if (rc == KS_OK) {
        Descriptor d{id, recordId, 0, id, flags & ~KEY_ATTR_OWN_ID, {}};
        rc = insert(&s->index, id, 0, reinterpret_cast<const std::uint8_t*>(&d), sizeof(d));
        if (rc != KS_OK)
            remove(&s->records, recordId);
    }
    if (wrapped)
        wipeSchedule(&s->schedule);
    if (rc == KS_OK)
        *keyId = id;
    return rc;
}

int keystore_generate(std::uint32_t session, KeyStore* s, std::uint32_t flags, std::uint32_t bits,
                      std::uint32_t* keyId)
{
    if (!s || !keyId)
        return KS_MISSING;
    const std::uint32_t type = key_type(flags);
    auto record = std::make_unique<AnyKeyRecord>();
    std::memset(record.get(), 0, sizeof(AnyKeyRecord));
    std::uint32_t rc;
    if (is_secret_type(type)) {
        const std::uint32_t bytes = bits / 8;
        if (bytes == 0 || bytes > secret_capacity(type))
            return KS_NOT_SUPPORTED;
        rc = generate_session_random(session, bits, record->secret.value);
        record->secret.length = bytes;
    } else if (type == KEY_TYPE_RSA) {
        rc = generate_RSA_keypair(session, &record->rsa, bits);
    } else if (type == KEY_TYPE_ECDSA || type == KEY_TYPE_EC) {
        const std::uint32_t curve = bits == 160 ? zantor::ZT_CURVE_SECP160R1 : 0;
        rc = type == KEY_TYPE_EC ? generate_ECDH_keypair(session, curve, &record->ec)
                                 : generate_EC_keypair(session, curve, &record->ec);
        record->ec.curve = curve;
    } else {
        return KS_NOT_SUPPORTED;
    }
    if (rc != 0) {
        zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
        return int(rc);
    }
    std::memcpy(reinterpret_cast<std::uint8_t*>(record.get()) + 4, &flags, 4);
    const int added = keystore_add(flags & ~KEY_ATTR_OWN_ID, record.get(), s, keyId);
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    return added;
}

int keystore_get(std::uint32_t flags, std::uint32_t keyId, void* record, KeyStore* s)
{
    if (!record || !s)
        return KS_MISSING;
    const Descriptor* d = descriptorOf(s, keyId);
    if (!d)
        return KS_NOT_FOUND;
    const KeyNode* n = find(&s->records, d->recordId);
    if (!n)
        return KS_NOT_FOUND;
    const bool wrapped = n->blob.attributes & KEY_ATTR_PROTECTED;
    if (wrapped)
        setSchedule(s, true);
    const bool ok = keyrecord_deserialize(key_type(flags), record, wrapped, &s->schedule, n->blob.buffer, n->blob.used);
    if (wrapped)
        wipeSchedule(&s->schedule);
    return ok ? KS_OK : KS_DAMAGED;
}

int keystore_describe(std::uint32_t keyId, std::uint8_t* out, KeyStore* s)
{
    if (!out || !s)
        return KS_MISSING;
    const Descriptor* d = descriptorOf(s, keyId);
    if (!d)
        return KS_NOT_FOUND;
    std::memcpy(out, reinterpret_cast<const std::uint8_t*>(d) + 12, kDescriptorSize - 12);
    return KS_OK;
}

int keystore_flags(std::uint32_t keyId, const KeyStore* s, std::uint32_t* flags)
{
    if (!s || !flags)
        return KS_MISSING;
    const Descriptor* d = descriptorOf(s, keyId);
    if (!d)
        return KS_NOT_FOUND;
    *flags = d->flags;
    return KS_OK;
}

int keystore_remove(std::uint32_t keyId, KeyStore* s)
{
    if (!s)
        return KS_MISSING;
    const Descriptor* d = descriptorOf(s, keyId);
    if (!d)
        return KS_NOT_FOUND;
    remove(&s->records, d->recordId);
    return remove(&s->index, keyId);
}

namespace {

// Rewrites a key's record in the other form; the descriptor's protection bit follows.
int reform(std::uint32_t flags, std::uint32_t keyId, KeyStore* s, bool protect)
{
    if (!s)
        return KS_MISSING;
    KeyNode* dn = find(&s->index, keyId);
    if (!dn)
        return KS_NOT_FOUND;
    auto* d = reinterpret_cast<Descriptor*>(dn->blob.buffer);
    if (bool(d->flags & KEY_ATTR_PROTECTED) == protect)
        return KS_OK;
    KeyNode* n = find(&s->records, d->recordId);
    if (!n)
        return KS_NOT_FOUND;
    const std::uint32_t type = key_type(flags ? flags : d->flags);
    auto record = std::make_unique<AnyKeyRecord>();
    setSchedule(s, protect ? false : true);
    bool ok = keyrecord_deserialize(type, record.get(), !protect, &s->schedule, n->blob.buffer, n->blob.used);
    int rc = ok ? KS_OK : KS_DAMAGED;
    if (ok) {
        if (protect)
            setSchedule(s, false);
        const std::size_t size = keyrecord_serialize(type, record.get(), protect, &s->schedule, s->work);
        if (!setBlob(n->blob, s->work, size)) {
            rc = KS_NO_MEMORY;
        } else {
            n->blob.attributes = protect ? (n->blob.attributes | KEY_ATTR_PROTECTED) : (n->blob.attributes & ~KEY_ATTR_PROTECTED);
            d->flags = protect ? (d->flags | KEY_ATTR_PROTECTED) : (d->flags & ~KEY_ATTR_PROTECTED);
        }
        zantor::ZTWipe(s->work, size);
    }
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    wipeSchedule(&s->schedule);
    return rc;
}

} // namespace

int keystore_protect(std::uint32_t flags, std::uint32_t keyId, KeyStore* s)
{
    return reform(flags, keyId, s, true);
}

int keystore_unprotect(std::uint32_t flags, std::uint32_t keyId, KeyStore* s)
{
    return reform(flags, keyId, s, false);
}

void keystore_clear(KeyStore* s)
{
    if (!s)
        return;
    clear(&s->index);
    clear(&s->records);
}

KeyTree* keystore_index_tree(KeyStore* s)
{
    return s ? &s->index : nullptr;
}

KeyTree* keystore_record_tree(KeyStore* s)
{
    return s ? &s->records : nullptr;
}

int keystore_list_keys(const KeyTree* tree, std::uint32_t* out, std::uint32_t* count)
{
    if (!tree || !out || !count)
        return KS_MISSING;
    const std::size_t n = tree->count + 1;
    std::unique_ptr<const KeyNode*[]> level(new (std::nothrow) const KeyNode*[n]);
    std::unique_ptr<const KeyNode*[]> next(new (std::nothrow) const KeyNode*[n]);
    if (!level || !next)
        return KS_NO_MEMORY;
    std::size_t inLevel = 0, written = 0;
    if (tree->root)
        level[inLevel++] = tree->root;
    while (inLevel) {
        std::size_t inNext = 0;
        for (std::size_t i = 0; i < inLevel; ++i) {
            out[written++] = level[i]->key;
            if (level[i]->left)
                next[inNext++] = level[i]->left;
            if (level[i]->right)
                next[inNext++] = level[i]->right;
        }
        level.swap(next);
        inLevel = inNext;
    }
    *count = std::uint32_t(written);
    return KS_OK;
}

const KeyBlob* keystore_record_blob(std::uint32_t keyId, KeyStore* s)
{
    const Descriptor* d = s ? descriptorOf(s, keyId) : nullptr;
    const KeyNode* n = d ? find(&s->records, d->recordId) : nullptr;
    return n ? &n->blob : nullptr;
}

std::size_t keystore_serialize_under(std::uint32_t type, const void* record, const std::uint8_t* key, std::uint8_t* out)
{
    zantor::AesKeySchedule ks;
    zantor::aes_expand_encrypt_key(key, 128, &ks);
    const std::size_t n = keyrecord_serialize(type, record, true, &ks, out);
    wipeSchedule(&ks);
    return n;
}

bool keystore_deserialize_under(std::uint32_t type, void* record, const std::uint8_t* key, const std::uint8_t* in,
                                std::size_t size)
{
    zantor::AesKeySchedule ks;
    zantor::aes_expand_decrypt_key(key, 128, &ks);
    const bool ok = keyrecord_deserialize(type, record, true, &ks, in, size);
    wipeSchedule(&ks);
    return ok;
}

// Adds a 16-byte AES record plain and protected, protects and unprotects the first, and reads both.
int keystore_check_store()
{
    KeyStore* s = keystore_create();
    if (!s)
        return 1;
    int errors = 0;
    SecretKeyRecord a{0, KEY_TYPE_AES | KEY_ATTR_PRIVATE, 16, {}}, b = a, back{};
    for (int i = 0; i < 16; ++i)
        a.value[i] = std::uint8_t(i), b.value[i] = std::uint8_t(0xf0 ^ i);
    b.flags |= KEY_ATTR_PROTECTED;
    std::uint32_t ia = 0, ib = 0;
    keystore_add(a.flags, &a, s, &ia);
    keystore_add(b.flags, &b, s, &ib);
    keystore_protect(a.flags, ia, s);
    keystore_unprotect(a.flags, ia, s);
    for (auto [id, expected] : {std::pair{ia, &a}, std::pair{ib, &b}}) {
        if (keystore_get(expected->flags, id, &back, s) != KS_OK || !keyrecord_equal(KEY_TYPE_AES, &back, expected)) {
            std::printf("Serialization error\n");
            ++errors;
        }
    }
    keystore_destroy(&s);
    return errors;
}

// Splits and joins a record of each layout.
int keystore_check_split()
{
    int errors = 0;
    auto check = [&](std::uint32_t type, void* record, void* a, void* b, void* joined) {
        if (keyrecord_split(type, record, a, b) != 0 || keyrecord_join(type, joined, a, b) != 0 ||
            !keyrecord_equal(type, joined, record)) {
            std::printf("Serialization error\n");
            ++errors;
        }
    };
    SecretKeyRecord s{7, KEY_TYPE_TDES | KEY_ATTR_PRIVATE, 24, {}}, sa{}, sb{}, sj{};
    for (int i = 0; i < 24; ++i)
        s.value[i] = std::uint8_t(3 * i + 1);
    check(KEY_TYPE_TDES, &s, &sa, &sb, &sj);
    auto ec = std::make_unique<EcKeyRecord[]>(4);
    ec[0] = EcKeyRecord{9, KEY_TYPE_EC | 0x18, zantor::ZT_CURVE_SECP160R1, {20, {1}}, {20, {2}}, {20, {3}}};
    check(KEY_TYPE_EC, &ec[0], &ec[1], &ec[2], &ec[3]);
    return errors;
}

// Round trips of the secret and short RSA layouts, plain and wrapped under a fixed 128-bit key.
int keystore_check_serializers()
{
    static const std::uint8_t key[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                         0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    zantor::AesKeySchedule enc, dec;
    zantor::aes_expand_encrypt_key(key, 128, &enc);
    zantor::aes_expand_decrypt_key(key, 128, &dec);
    int errors = 0;
    auto buffer = std::make_unique<std::uint8_t[]>(kBufferSize);
    SecretKeyRecord s{1, KEY_TYPE_AES | KEY_ATTR_PRIVATE, 20, {}}, back{};
    for (int i = 0; i < 20; ++i)
        s.value[i] = std::uint8_t(0xa0 + i);
    auto r = std::make_unique<RsaShortRecord[]>(2);
    r[0].id = 2;
    r[0].flags = KEY_TYPE_RSA | 0x18;
    for (int c = 0; c < 3; ++c) {
        r[0].c[c].length = 128 - 32 * std::uint32_t(c);
        for (std::uint32_t i = 0; i < r[0].c[c].length; ++i)
            r[0].c[c].value[i] = std::uint8_t(i * (c + 3));
    }
    for (bool wrapped : {false, true}) {
        std::size_t n = keyrecord_serialize(KEY_TYPE_AES, &s, wrapped, &enc, buffer.get());
        if (!keyrecord_deserialize(KEY_TYPE_AES, &back, wrapped, &dec, buffer.get(), n) ||
            !keyrecord_equal(KEY_TYPE_AES, &back, &s)) {
            std::printf("Serialization error\n");
            ++errors;
        }
        n = keyrecord_serialize_short(&r[0], wrapped, &enc, buffer.get());
        if (!keyrecord_deserialize_short(&r[1], wrapped, &dec, buffer.get(), n) ||
            std::memcmp(&r[0], &r[1], sizeof(RsaShortRecord)) != 0) {
            std::printf("Serialization error\n");
            ++errors;
        }
    }
    return errors;
}

// Three stages on a fresh store.
int keystore_check_stages(std::uint32_t session)
{
    KeyStore* s = keystore_create();
    if (!s)
        return 1;
    int errors = 0;
    auto stage = [&](int number, bool ok) {
        if (ok) {
            std::printf("Stage %d OK\n", number);
        } else {
            std::printf("Serialization error\n");
            ++errors;
        }
    };
    SecretKeyRecord first{0, KEY_TYPE_AES | KEY_ATTR_PRIVATE, 32, {}}, second{0, KEY_TYPE_AES | KEY_ATTR_PRIVATE | KEY_ATTR_PROTECTED, 16, {}}, back{};
    for (int i = 0; i < 32; ++i)
        first.value[i] = std::uint8_t(i ^ 0x5a);
    for (int i = 0; i < 16; ++i)
        second.value[i] = std::uint8_t(i ^ 0xa5);
    std::uint32_t id1 = 0, id2 = 0, rsaId = 0;
    bool ok = keystore_add(first.flags, &first, s, &id1) == KS_OK && keystore_add(second.flags, &second, s, &id2) == KS_OK &&
              keystore_protect(first.flags, id1, s) == KS_OK && keystore_unprotect(first.flags, id1, s) == KS_OK &&
              keystore_get(first.flags, id1, &back, s) == KS_OK && keyrecord_equal(KEY_TYPE_AES, &back, &first);
    stage(1, ok);
    auto rsa = std::make_unique<RsaKeyRecord>();
    ok = keystore_generate(session, s, KEY_TYPE_RSA | 0x18, 1024, &rsaId) == KS_OK && keystore_protect(first.flags, id1, s) == KS_OK &&
         keystore_get(first.flags, id1, &back, s) == KS_OK && keyrecord_equal(KEY_TYPE_AES, &back, &first) &&
         keystore_get(KEY_TYPE_RSA | 0x18, rsaId, rsa.get(), s) == KS_OK && rsa->c[2].length == 128 &&
         keystore_get(KEY_TYPE_RSA | 0x10, rsaId, rsa.get(), s) == KS_OK && keystore_get(KEY_TYPE_RSA | 0x08, rsaId, rsa.get(), s) == KS_OK;
    stage(2, ok);
    ok = keystore_remove(id1, s) == KS_OK;
    for (int i = 0; i < 3 && ok; ++i)
        ok = keystore_unprotect(second.flags, id2, s) == KS_OK;
    ok = ok && keystore_get(second.flags, id2, &back, s) == KS_OK && keyrecord_equal(KEY_TYPE_AES, &back, &second) &&
         keystore_remove(id2, s) == KS_OK;
    keystore_destroy(&s);
    stage(3, ok && s == nullptr);
    return errors;
}

} // namespace cral
