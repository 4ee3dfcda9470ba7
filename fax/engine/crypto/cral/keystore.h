// The process-wide key store: records kept serialized by record id in one tree, a descriptor per key
// id in another, protected records wrapped under the store key (the first 16 bytes of a random pool),
// and identifiers drawn from the library generator, each tree with a fixed starting state. Nothing
// here takes a lock: the caller serialises the store's use.
#pragma once

#include "cral/keyrecord.h"

#include <cstdint>

namespace cral {

// Store result codes.
enum : int {
    KS_OK = 0,
    KS_NOT_SUPPORTED = 1, // kind not supported
    KS_NO_MEMORY = 2,
    KS_MISSING = 3,       // a required argument is missing
    KS_ID_IN_USE = 4,
    KS_NOT_FOUND = 5,
    KS_SHARES_DISAGREE = 6,
    KS_KIND_MISMATCH = 7,
    KS_DAMAGED = 8, // a stored or loaded record does not read back (bad lengths, failed integrity check)
};

// The starting states of the two identifier generators.
inline constexpr std::uint32_t KEYSTORE_FIRST_KEY_STATE = 0x2f6a1c35;
inline constexpr std::uint32_t KEYSTORE_FIRST_RECORD_STATE = 0x5d3b9e71;

struct KeyBlob {
    std::uint32_t attributes;
    std::uint32_t capacity;
    std::uint32_t used;
    std::uint8_t* buffer;
};

struct KeyNode {
    std::uint32_t key;
    KeyNode* parent;
    KeyNode* left;
    KeyNode* right;
    KeyBlob blob;
    std::uint32_t mark;
};

// An unbalanced binary search tree by 32-bit identifier.
struct KeyTree {
    KeyNode* root;
    std::uint32_t count;
};

struct KeyStore;

// Makes a store and refills the process-wide pool from the strong random source; null when memory or
// the random source fails.
KeyStore* keystore_create();

// Clears both trees, frees the store and sets the handle to null.
void keystore_destroy(KeyStore** store);

// Adds a record of the type in `flags`: its id is the caller's (KEY_ATTR_OWN_ID, 4 when in use) or
// drawn; the record's first word gets it; the stored form is wrapped when KEY_ATTR_PROTECTED is set.
int keystore_add(std::uint32_t flags, void* record, KeyStore* store, std::uint32_t* keyId);

// Makes key material of the type in `flags` for `session` and adds it.
int keystore_generate(std::uint32_t session, KeyStore* store, std::uint32_t flags, std::uint32_t bits,
                      std::uint32_t* keyId);

// Reads a key's whole record (of the type in `flags`) into `record`; 5 when absent, 8 when it does not
// read back.
int keystore_get(std::uint32_t flags, std::uint32_t keyId, void* record, KeyStore* store);

// Copies descriptor bytes 12 to 163 (key id, flags, reserved) into `out` (152 bytes).
int keystore_describe(std::uint32_t keyId, std::uint8_t* out, KeyStore* store);

// The flags a key was added with; 5 when absent.
int keystore_flags(std::uint32_t keyId, const KeyStore* store, std::uint32_t* flags);

int keystore_remove(std::uint32_t keyId, KeyStore* store);
int keystore_protect(std::uint32_t flags, std::uint32_t keyId, KeyStore* store);
int keystore_unprotect(std::uint32_t flags, std::uint32_t keyId, KeyStore* store);
void keystore_clear(KeyStore* store);

// The trees, for listing and checks.
KeyTree* keystore_index_tree(KeyStore* store);
KeyTree* keystore_record_tree(KeyStore* store);

// Every identifier of a tree, breadth first (root first, each level left to right); `out` holds the
// node count. 2 when the work arrays cannot be allocated.
int keystore_list_keys(const KeyTree* tree, std::uint32_t* out, std::uint32_t* count);

// The stored bytes of a key's record (for checks), or null.
const KeyBlob* keystore_record_blob(std::uint32_t keyId, KeyStore* store);

// Serializes a record of `type` wrapped under a 16-byte key (the key file's), or reads one back.
std::size_t keystore_serialize_under(std::uint32_t type, const void* record, const std::uint8_t* key, std::uint8_t* out);
bool keystore_deserialize_under(std::uint32_t type, void* record, const std::uint8_t* key, const std::uint8_t* in,
                                std::size_t size);

// The built-in checks, printing on standard output: the store check, the split-and-join check and
// the serializer check ("Serialization error\n" for each round trip that differs), and the staged
// check ("Stage 1 OK\n" ... "Stage 3 OK\n"). Each returns the number of errors.
int keystore_check_store();
int keystore_check_split();
int keystore_check_serializers();
int keystore_check_stages(std::uint32_t session);

} // namespace cral
