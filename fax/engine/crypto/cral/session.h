// The layer's insides shared by its files: the session record, the mechanism word's fields, the
// provider table and the library state. Only the layer's own files include this.
#pragma once

#include "cral/cral.h"
#include "cral/keyrecord.h"
#include "cral/keystore.h"
#include "zantor/container.h"

#include <cstdint>
#include <mutex>

namespace cral {

// Operation states.
enum : std::int32_t {
    ST_IDLE = 0,
    ST_DIGEST_INIT = 1,
    ST_ENCRYPT_INIT = 2,
    ST_DECRYPT_INIT = 3,
    ST_SIGN_INIT = 4,
    ST_VERIFY_INIT = 5,
    ST_DIGEST_UPDATE = 6,
    ST_ENCRYPT_UPDATE = 7,
    ST_DECRYPT_UPDATE = 8,
    ST_SIGN_UPDATE = 9,
    ST_VERIFY_UPDATE = 10,
    ST_DIGEST_DONE = 11,
    ST_ENCRYPT_DONE = 12,
    ST_DECRYPT_DONE = 13,
    ST_SIGN_DONE = 14,
    ST_VERIFY_DONE = 15,
};

inline bool is_running(std::int32_t state)
{
    return state >= 1 && state <= 10;
}

// Fields of a mechanism word.
inline std::uint32_t word_engine(std::uint32_t w)
{
    return w & 0xf;
}
inline std::uint32_t word_key_size(std::uint32_t w)
{
    return w & 0xff0;
}
inline std::uint32_t word_mode(std::uint32_t w)
{
    return w & 0xf000;
}
inline std::uint32_t word_algorithm(std::uint32_t w)
{
    return w & 0xff0000;
}
inline std::uint32_t word_padding(std::uint32_t w)
{
    return w & 0xf000000;
}

// The bits a key-size code stands for (0 for a code not in the table), and the code of a bit count.
std::uint32_t key_size_bits(std::uint32_t code);
std::uint32_t key_size_code(std::uint32_t bits);

// Whether a key-size code is one the algorithm allows on the symmetric use (the mapping's step 4).
bool symmetric_size_allowed(std::uint32_t algorithm, std::uint32_t engine, std::uint32_t code);

struct CrALCipherParams {
    std::uint32_t mode;        // the symmetric word's mode field in position
    std::uint32_t padding;     // the symmetric word's padding field in position
    const std::uint8_t* iv;    // the fixed initialisation value
    std::uint32_t keySizeCode; // from the symmetric word
    std::uint32_t rsaPadding;  // the asymmetric word's padding field in position
};

// The auxiliary record of an operation: only ARIA keeps its round keys here.
struct CrALAux {
    std::uint8_t* roundKeys;
    std::uint32_t rounds;
    std::uint32_t spare;
};

struct CrALOperation {
    zantor::ZantorContainer* container;
    CrALAux* aux;
};

struct CrALMapping {
    std::uint32_t symmetric;
    std::uint32_t asymmetric;
    std::uint32_t digest;
    std::uint32_t sign;
    std::uint32_t verify;
    std::uint32_t encryptType;
};

struct CrALSession;

// The provider steps, each reading the word of its use when it runs.
struct ProviderTable {
    std::uint32_t (*digestInit)(CrALSession* s);
    std::uint32_t (*digestUpdate)(CrALSession* s, const std::uint8_t* data, std::uint32_t length);
    std::uint32_t (*digestFinal)(CrALSession* s, std::uint8_t* out, std::uint32_t* outLength);
    std::uint32_t (*symmetricInit)(CrALSession* s, const std::uint8_t* key, std::uint32_t keyLength, int direction);
    std::uint32_t (*symmetricUpdate)(CrALSession* s, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                                     std::uint32_t* outLength, int direction);
    std::uint32_t (*symmetricFinal)(CrALSession* s, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                                    std::uint32_t* outPosition, int direction);
    std::uint32_t (*asymmetricInit)(CrALSession* s);
    std::uint32_t (*asymmetricUpdate)(CrALSession* s, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                                      std::uint32_t* outLength, int direction, const RsaKeyRecord* key, int keyPart);
    std::uint32_t (*asymmetricFinal)(CrALSession* s);
    std::uint32_t (*signInit)(CrALSession* s);
    std::uint32_t (*sign)(CrALSession* s, const std::uint8_t* digest, std::uint32_t length, std::uint8_t* signature,
                          std::uint32_t* signatureLength, const void* key);
    std::uint32_t (*signFinal)(CrALSession* s);
    std::uint32_t (*verifyInit)(CrALSession* s);
    std::uint32_t (*verify)(CrALSession* s, const std::uint8_t* digest, std::uint32_t length,
                            const std::uint8_t* signature, std::uint32_t signatureLength, const void* key);
    std::uint32_t (*verifyFinal)(CrALSession* s);
};

extern const ProviderTable kProviders;

struct CrALSession {
    std::uint32_t id;
    std::uint32_t keyId;
    CrALCipherParams* params;
    const ProviderTable* providers;
    CrALOperation* op;
    std::int32_t state;
    CrALMapping mapping;
};

// The library state.
bool layer_initialised();
std::mutex& layer_lock();
KeyStore* layer_store();

// The open session with the id, or null (the list is walked under the lock).
CrALSession* find_session(std::uint32_t id);

// Refills the cipher parameters from the mapping.
void fill_params(CrALSession* s);

// Releases the operation's container and auxiliary record.
void release_operation(CrALSession* s);

// Allocates a fresh auxiliary record (releasing one left over); false without memory.
bool new_aux(CrALSession* s);

// The 16-byte store key of the key file, made once in the user's configuration folder; false when it
// is refused or cannot be made.
bool key_file_key(std::uint8_t* key);

// Reads a key of `kind` from the store into `record`: CRAL_OK, CRAL_KMM_INVALID (not held under that
// kind) or CRAL_FUNCTION_FAILED (it does not read back).
std::uint32_t read_key(std::uint32_t kind, std::uint32_t id, void* record);

// The store type of a symmetric algorithm (0 for another).
std::uint32_t secret_type_of(std::uint32_t algorithm);

// Reads a pair's public part and then its private part into one record (printing "Key ID Invaild"
// when the store does not hold it).
std::uint32_t read_pair(std::uint32_t type, std::uint32_t id, AnyKeyRecord* record);

} // namespace cral
