// The key-store calls, the key file and the two layer calls that save and load it.
#include "cral/store_calls.h"

#include "cral/session.h"
#include "plat/folders.h"
#include "plat/keyfile.h"
#include "plat/replacefile.h"
#include "zantor/codes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace cral {

namespace {

// Largest key file read (more keys than any store holds).
constexpr std::size_t kMaxFile = 64u << 20;

void put32(std::string& out, std::uint32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), 4);
}

void clearValue(std::uint32_t* length, std::uint8_t* bytes, std::size_t capacity)
{
    *length = 0;
    std::memset(bytes, 0, capacity);
}

} // namespace

int store_generate(KeyStore* store, std::uint32_t session, std::uint32_t kind, std::uint32_t bits, std::uint32_t* id)
{
    if (!store || !id)
        return KS_MISSING;
    if (!keyrecord_layout_size(key_type(kind)))
        return KS_NOT_SUPPORTED;
    return keystore_generate(session, store, kind, bits, id);
}

int store_import(KeyStore* store, std::uint32_t kind, void* record, std::uint32_t* id)
{
    if (!store || !record || !id)
        return KS_MISSING;
    std::memcpy(static_cast<std::uint8_t*>(record) + 4, &kind, 4);
    return keystore_add(kind & ~KEY_ATTR_OWN_ID, record, store, id);
}

int store_read(KeyStore* store, std::uint32_t kind, std::uint32_t id, void* record)
{
    if (!store || !record)
        return KS_MISSING;
    std::uint32_t flags = 0;
    if (int rc = keystore_flags(id, store, &flags))
        return rc;
    const std::uint32_t type = key_type(kind);
    if (key_type(flags) != type)
        return KS_KIND_MISMATCH;
    if (int rc = keystore_get(flags, id, record, store))
        return rc;
    const bool priv = kind & KEY_ATTR_PRIVATE, pub = kind & KEY_ATTR_PUBLIC;
    if (type == KEY_TYPE_AES || type == KEY_TYPE_ARIA || type == KEY_TYPE_DES || type == KEY_TYPE_TDES) {
        if (!priv) {
            zantor::ZTWipe(record, sizeof(SecretKeyRecord));
            return KS_KIND_MISMATCH;
        }
    } else if (type == KEY_TYPE_RSA && priv != pub) {
        auto* r = static_cast<RsaKeyRecord*>(record);
        if (priv) {
            clearValue(&r->c[1].length, r->c[1].value, 512);
            r->flags &= ~KEY_ATTR_PUBLIC;
        } else {
            for (int i : {0, 3, 4, 5, 6, 7})
                clearValue(&r->c[i].length, r->c[i].value, 512);
            r->flags &= ~KEY_ATTR_PRIVATE;
        }
    } else if ((type == KEY_TYPE_ECDSA || type == KEY_TYPE_EC) && priv != pub) {
        auto* r = static_cast<EcKeyRecord*>(record);
        if (priv) {
            clearValue(&r->x.length, r->x.value, 72);
            clearValue(&r->y.length, r->y.value, 72);
            r->flags &= ~KEY_ATTR_PUBLIC;
        } else {
            clearValue(&r->d.length, r->d.value, 72);
            r->flags &= ~KEY_ATTR_PRIVATE;
        }
    }
    return KS_OK;
}

int store_protect(KeyStore* store, std::uint32_t id)
{
    std::uint32_t flags = 0;
    if (int rc = keystore_flags(id, store, &flags))
        return rc;
    return keystore_protect(key_type(flags), id, store);
}

int store_unprotect(KeyStore* store, std::uint32_t id)
{
    std::uint32_t flags = 0;
    if (int rc = keystore_flags(id, store, &flags))
        return rc;
    return keystore_unprotect(key_type(flags), id, store);
}

int store_remove(KeyStore* store, std::uint32_t id)
{
    return keystore_remove(id, store);
}

int store_save(KeyStore* store, const std::uint8_t* fileKey, std::string& out)
{
    if (!store || !fileKey)
        return KS_MISSING;
    const KeyTree* index = keystore_index_tree(store);
    if (index->count == 0)
        return KS_NOT_SUPPORTED;
    std::unique_ptr<std::uint32_t[]> ids(new (std::nothrow) std::uint32_t[index->count]);
    if (!ids)
        return KS_NO_MEMORY;
    std::uint32_t count = 0;
    if (int rc = keystore_list_keys(index, ids.get(), &count))
        return rc;
    auto record = std::make_unique<AnyKeyRecord>();
    std::vector<std::uint8_t> bytes(KEYRECORD_MAX_SERIALIZED);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t flags = 0;
        if (int rc = keystore_flags(ids[i], store, &flags))
            return rc;
        if (int rc = keystore_get(flags, ids[i], record.get(), store))
            return rc;
        const std::size_t n = keystore_serialize_under(key_type(flags), record.get(), fileKey, bytes.data());
        put32(out, std::uint32_t(n));
        put32(out, ~ids[i]);
        put32(out, ~flags);
        out.append(reinterpret_cast<const char*>(bytes.data()), n);
    }
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    return KS_OK;
}

int store_load(KeyStore* store, const std::uint8_t* fileKey, const std::string& file)
{
    if (!store || !fileKey)
        return KS_MISSING;
    struct Entry {
        std::uint32_t id;
        std::uint32_t kind;
        std::unique_ptr<AnyKeyRecord> record;
    };
    std::vector<Entry> entries;
    std::size_t pos = 0;
    while (pos < file.size()) {
        std::uint32_t header[3];
        if (file.size() - pos < sizeof(header))
            return KS_DAMAGED;
        std::memcpy(header, file.data() + pos, sizeof(header));
        pos += sizeof(header);
        const std::uint32_t length = header[0], id = ~header[1], kind = ~header[2];
        if (length > KEYRECORD_MAX_SERIALIZED || file.size() - pos < length)
            return KS_DAMAGED;
        Entry e{id, kind, std::make_unique<AnyKeyRecord>()};
        if (!keyrecord_layout_size(key_type(kind)) ||
            !keystore_deserialize_under(key_type(kind), e.record.get(),
                                        fileKey, reinterpret_cast<const std::uint8_t*>(file.data() + pos), length))
            return KS_DAMAGED;
        pos += length;
        for (const Entry& other : entries)
            if (other.id == id)
                return KS_ID_IN_USE;
        entries.push_back(std::move(e));
    }
    keystore_clear(store);
    for (Entry& e : entries) {
        std::uint32_t id = e.id;
        if (int rc = keystore_add(e.kind | KEY_ATTR_OWN_ID, e.record.get(), store, &id))
            return rc;
        zantor::ZTWipe(e.record.get(), sizeof(AnyKeyRecord));
    }
    return KS_OK;
}

bool key_file_key(std::uint8_t* key)
{
    auto bytes = plat::loadKeyFile(plat::userConfigDir() / "qvr" / "faxcrypto.key", 16);
    if (!bytes)
        return false;
    std::memcpy(key, bytes->data(), 16);
    zantor::ZTWipe(bytes->data(), bytes->size());
    return true;
}

std::uint32_t read_key(std::uint32_t kind, std::uint32_t id, void* record)
{
    const int rc = store_read(layer_store(), kind, id, record);
    if (rc == KS_OK)
        return CRAL_OK;
    if (rc == KS_NOT_FOUND || rc == KS_KIND_MISMATCH)
        return CRAL_KMM_INVALID;
    return CRAL_FUNCTION_FAILED;
}

// The store type of a symmetric algorithm.
std::uint32_t secret_type_of(std::uint32_t algorithm)
{
    switch (algorithm) {
    case CRAL_ALG_AES:
        return KEY_TYPE_AES;
    case CRAL_ALG_ARIA:
        return KEY_TYPE_ARIA;
    case CRAL_ALG_DES:
        return KEY_TYPE_DES;
    case CRAL_ALG_TDES:
        return KEY_TYPE_TDES;
    case CRAL_ALG_RC4:
        return KEY_TYPE_RC4;
    default:
        return 0;
    }
}

// Reads a pair's public part, then its private part, into one record.
std::uint32_t read_pair(std::uint32_t type, std::uint32_t id, AnyKeyRecord* record)
{
    std::uint32_t rc = read_key(type | KEY_ATTR_PUBLIC, id, record);
    if (rc == CRAL_OK) {
        auto whole = std::make_unique<AnyKeyRecord>();
        const std::uint32_t secondKind = type == KEY_TYPE_ECDSA ? type | 0x18 : type | KEY_ATTR_PRIVATE;
        rc = read_key(secondKind, id, whole.get());
        if (rc == CRAL_OK) {
            if (type == KEY_TYPE_RSA) {
                for (int i : {0, 3, 4, 5, 6, 7})
                    record->rsa.c[i] = whole->rsa.c[i];
            } else {
                record->ec.d = whole->ec.d;
            }
        }
        zantor::ZTWipe(whole.get(), sizeof(AnyKeyRecord));
    }
    if (rc == CRAL_KMM_INVALID)
        std::printf("Key ID Invaild \n");
    return rc;
}

} // namespace cral

using namespace cral;

std::uint32_t C_SaveKeys(std::uint32_t, const char* path)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!path)
        return CRAL_INVALID_PARAMETER;
    std::uint8_t key[16];
    if (!key_file_key(key))
        return CRAL_FUNCTION_FAILED;
    std::string bytes;
    const int rc = store_save(layer_store(), key, bytes);
    zantor::ZTWipe(key, sizeof(key));
    if (rc != KS_OK)
        return CRAL_FUNCTION_FAILED;
    // the old file stays whole until the new one is complete
    plat::ReplacementFile file(path, 0600);
    const bool ok = file.isOpen() && file.write(bytes) && file.commit();
    zantor::ZTWipe(bytes.data(), bytes.size());
    return ok ? CRAL_OK : CRAL_FUNCTION_FAILED;
}

std::uint32_t C_LoadKeys(std::uint32_t, const char* path)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!path)
        return CRAL_INVALID_PARAMETER;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return CRAL_FUNCTION_FAILED;
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        bytes.append(chunk, std::size_t(in.gcount()));
        if (bytes.size() > kMaxFile)
            return CRAL_FUNCTION_FAILED;
    }
    std::uint8_t key[16];
    if (!key_file_key(key))
        return CRAL_FUNCTION_FAILED;
    const int rc = store_load(layer_store(), key, bytes);
    zantor::ZTWipe(key, sizeof(key));
    zantor::ZTWipe(bytes.data(), bytes.size());
    return rc == KS_OK ? CRAL_OK : CRAL_FUNCTION_FAILED;
}
