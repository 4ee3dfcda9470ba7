// The layer's calls into the key store (generate by kind, import, read with public or private parts,
// protect, unprotect, remove) and the key file's form. They answer the store's codes.
#pragma once

#include "cral/keystore.h"

#include <cstdint>
#include <string>

namespace cral {

int store_generate(KeyStore* store, std::uint32_t session, std::uint32_t kind, std::uint32_t bits, std::uint32_t* id);
int store_import(KeyStore* store, std::uint32_t kind, void* record, std::uint32_t* id);
int store_read(KeyStore* store, std::uint32_t kind, std::uint32_t id, void* record);
int store_protect(KeyStore* store, std::uint32_t id);
int store_unprotect(KeyStore* store, std::uint32_t id);
int store_remove(KeyStore* store, std::uint32_t id);

// Every key as key-file entries (length, complemented id, complemented kind, the record wrapped under
// `fileKey`); 1 for an empty store.
int store_save(KeyStore* store, const std::uint8_t* fileKey, std::string& out);

// Replaces the store's keys with the entries of a key file. Every entry is read and checked first:
// a truncated or damaged entry (8), an identifier twice (4) or a record too long for the store leaves
// the store as it was.
int store_load(KeyStore* store, const std::uint8_t* fileKey, const std::string& file);

} // namespace cral
