// The operation calls: encryption and decryption (symmetric or RSA by the encrypt type), digests,
// signatures and verification, each with an init call, a one-shot call and an update/final pair,
// moving the session's state. Results go to a buffer of the layer first and reach the caller's
// buffer only when they fit its size (the in-value of its length).
#include "cral/session.h"

#include "zantor/codes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace cral;

namespace {

// Ends the running operation after a failed one-shot or final call.
std::uint32_t endWith(CrALSession* s, std::uint32_t rc)
{
    release_operation(s);
    s->state = ST_IDLE;
    return rc;
}

// Copies a result when it fits the caller's buffer.
bool deliver(const std::vector<std::uint8_t>& result, std::uint32_t length, std::uint8_t* out, std::uint32_t* outLength)
{
    if (length > *outLength)
        return false;
    std::memcpy(out, result.data(), length);
    *outLength = length;
    return true;
}

bool asymmetricType(const CrALSession* s)
{
    return s->mapping.encryptType != CRAL_ENCRYPT_SYMMETRIC;
}

std::uint32_t cipherInit(std::uint32_t session, std::uint32_t key, int direction)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (is_running(s->state))
        return CRAL_OPERATION_ACTIVE;
    std::uint32_t rc;
    if (!asymmetricType(s)) {
        fill_params(s);
        if (!new_aux(s))
            return CRAL_FUNCTION_FAILED;
        const std::uint32_t bits = key_size_bits(word_key_size(s->mapping.symmetric));
        if (bits == 0) {
            release_operation(s);
            return direction == 1 ? CRAL_KEY_SIZE_INVALID : CRAL_FUNCTION_FAILED;
        }
        s->keyId = key;
        SecretKeyRecord record{};
        rc = read_key(secret_type_of(word_algorithm(s->mapping.symmetric)) | KEY_ATTR_PRIVATE, key, &record);
        if (rc == CRAL_KMM_INVALID)
            std::printf("Key ID or Algorithm Invaild \n");
        if (rc == CRAL_OK && record.length > bits / 8)
            rc = CRAL_KEY_INVALID;
        if (rc == CRAL_OK) {
            std::vector<std::uint8_t> keyBuffer(bits / 8);
            std::memcpy(keyBuffer.data(), record.value, record.length);
            rc = s->providers->symmetricInit(s, keyBuffer.data(), record.length, direction);
            zantor::ZTWipe(keyBuffer.data(), keyBuffer.size());
        }
        zantor::ZTWipe(&record, sizeof(record));
    } else {
        if (word_algorithm(s->mapping.asymmetric) != CRAL_ALG_RSA)
            return CRAL_ALGORITHM_INVALID;
        fill_params(s);
        if (!new_aux(s))
            return CRAL_FUNCTION_FAILED;
        s->keyId = key;
        auto record = std::make_unique<AnyKeyRecord>();
        rc = read_pair(KEY_TYPE_RSA, key, record.get());
        zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
        if (rc == CRAL_OK)
            rc = s->providers->asymmetricInit(s);
    }
    if (rc != CRAL_OK) {
        release_operation(s);
        return rc;
    }
    s->state = direction == 1 ? ST_ENCRYPT_INIT : ST_DECRYPT_INIT;
    return CRAL_OK;
}

// The RSA step of an encryption or decryption with the session's key, read again.
std::uint32_t rsaStep(CrALSession* s, const std::uint8_t* data, std::uint32_t length, std::vector<std::uint8_t>& out,
                      std::uint32_t* written, int direction)
{
    if (word_algorithm(s->mapping.asymmetric) != CRAL_ALG_RSA)
        return CRAL_ALGORITHM_INVALID;
    auto record = std::make_unique<AnyKeyRecord>();
    std::uint32_t rc = read_pair(KEY_TYPE_RSA, s->keyId, record.get());
    if (rc == CRAL_OK)
        rc = s->providers->asymmetricUpdate(s, data, length, out.data(), written, direction, &record->rsa, direction);
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    return rc;
}

enum class Part { Whole, Update, Final };

// The body of the encrypt and decrypt calls after their checks.
std::uint32_t cipherRun(CrALSession* s, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t* outLength, int direction, Part part)
{
    std::vector<std::uint8_t> result(std::size_t(length) + 512);
    std::uint32_t written = 0;
    std::uint32_t rc = CRAL_OK;
    if (!asymmetricType(s)) {
        if (part != Part::Final)
            rc = s->providers->symmetricUpdate(s, data, length, result.data(), &written, direction);
        if (rc == CRAL_OK && part != Part::Update)
            rc = s->providers->symmetricFinal(s, data, length, result.data(), &written, direction);
    } else {
        if (part != Part::Final)
            rc = rsaStep(s, data, length, result, &written, direction);
        if (rc == CRAL_OK && part != Part::Update)
            rc = s->providers->asymmetricFinal(s);
    }
    if (rc == CRAL_OK && !deliver(result, written, out, outLength))
        rc = CRAL_INVALID_PARAMETER;
    zantor::ZTWipe(result.data(), result.size());
    return rc;
}

} // namespace

std::uint32_t C_EncryptInit(std::uint32_t session, std::uint32_t key)
{
    return cipherInit(session, key, 1);
}

std::uint32_t C_DecryptInit(std::uint32_t session, std::uint32_t key)
{
    return cipherInit(session, key, 2);
}

namespace {

// The encrypt and decrypt calls. A decryption's input has at least 16 bytes. The one-shot and final
// calls check S, T, A (an argument error ends the operation); the update calls A, S, T when
// encrypting and S, T, A when decrypting.
std::uint32_t cipherCall(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                         std::uint32_t* outLength, int direction, Part part)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    const bool argsOk = data && out && outLength && (direction == 1 ? length > 0 : length >= 16);
    if (part == Part::Update && direction == 1 && !argsOk)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    const std::int32_t init = direction == 1 ? ST_ENCRYPT_INIT : ST_DECRYPT_INIT;
    const std::int32_t update = direction == 1 ? ST_ENCRYPT_UPDATE : ST_DECRYPT_UPDATE;
    const bool stateOk = part == Part::Whole    ? s->state == init
                         : part == Part::Update ? (s->state == init || s->state == update)
                                                : s->state == update;
    if (!stateOk)
        return CRAL_OPERATION_NOT_INITIALIZED;
    if (part == Part::Update) {
        if (!argsOk)
            return CRAL_INVALID_PARAMETER;
        const std::uint32_t rc = cipherRun(s, data, length, out, outLength, direction, Part::Update);
        if (rc == CRAL_OK)
            s->state = update;
        return rc;
    }
    if (!argsOk)
        return endWith(s, CRAL_INVALID_PARAMETER);
    const std::uint32_t rc = cipherRun(s, data, length, out, outLength, direction, part);
    if (rc != CRAL_OK)
        return endWith(s, rc);
    release_operation(s);
    s->state = direction == 1 ? ST_ENCRYPT_DONE : ST_DECRYPT_DONE;
    return CRAL_OK;
}

} // namespace

std::uint32_t C_Encrypt(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t* outLength)
{
    return cipherCall(session, data, length, out, outLength, 1, Part::Whole);
}

std::uint32_t C_EncryptUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t* outLength)
{
    return cipherCall(session, data, length, out, outLength, 1, Part::Update);
}

std::uint32_t C_EncryptFinal(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t* out, std::uint32_t* outLength)
{
    return cipherCall(session, data, length, out, outLength, 1, Part::Final);
}

std::uint32_t C_Decrypt(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                        std::uint32_t* outLength)
{
    return cipherCall(session, data, length, out, outLength, 2, Part::Whole);
}

std::uint32_t C_DecryptUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t* outLength)
{
    return cipherCall(session, data, length, out, outLength, 2, Part::Update);
}

std::uint32_t C_DecryptFinal(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                             std::uint8_t* out, std::uint32_t* outLength)
{
    return cipherCall(session, data, length, out, outLength, 2, Part::Final);
}

std::uint32_t C_DigestInit(std::uint32_t session)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (is_running(s->state))
        return CRAL_OPERATION_ACTIVE;
    if (!new_aux(s))
        return CRAL_FUNCTION_FAILED;
    const std::uint32_t rc = s->providers->digestInit(s);
    if (rc != CRAL_OK) {
        release_operation(s);
        return rc;
    }
    s->state = ST_DIGEST_INIT;
    return CRAL_OK;
}

namespace {

// The digest into a buffer of the layer, then to the caller's when it fits.
std::uint32_t digestOut(CrALSession* s, std::uint8_t* out, std::uint32_t* outLength)
{
    std::vector<std::uint8_t> digest(128);
    std::uint32_t n = 0;
    std::uint32_t rc = s->providers->digestFinal(s, digest.data(), &n);
    if (rc == CRAL_OK && !deliver(digest, n, out, outLength))
        rc = CRAL_INVALID_PARAMETER;
    return rc;
}

} // namespace

std::uint32_t C_Digest(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                       std::uint32_t* outLength)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (s->state != ST_DIGEST_INIT)
        return CRAL_OPERATION_NOT_INITIALIZED;
    if (!data || !length || !out || !outLength)
        return endWith(s, CRAL_INVALID_PARAMETER);
    std::uint32_t rc = s->providers->digestUpdate(s, data, length);
    if (rc == CRAL_OK)
        rc = digestOut(s, out, outLength);
    if (rc != CRAL_OK)
        return endWith(s, rc);
    release_operation(s);
    s->state = ST_DIGEST_DONE;
    return CRAL_OK;
}

std::uint32_t C_DigestUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (s->state != ST_DIGEST_INIT && s->state != ST_DIGEST_UPDATE)
        return CRAL_OPERATION_NOT_INITIALIZED;
    if (!data || !length)
        return CRAL_INVALID_PARAMETER;
    const std::uint32_t rc = s->providers->digestUpdate(s, data, length);
    if (rc == CRAL_OK)
        s->state = ST_DIGEST_UPDATE;
    return rc;
}

std::uint32_t C_DigestFinal(std::uint32_t session, std::uint8_t* out, std::uint32_t* outLength)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!out || !outLength)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (s->state != ST_DIGEST_UPDATE)
        return CRAL_OPERATION_NOT_INITIALIZED;
    const std::uint32_t rc = digestOut(s, out, outLength);
    if (rc != CRAL_OK)
        return endWith(s, rc);
    release_operation(s);
    s->state = ST_DIGEST_DONE;
    return CRAL_OK;
}

namespace {

// Sign and verify share their init: the digest starts under the digest word.
std::uint32_t signatureInit(std::uint32_t session, std::uint32_t key, bool signing)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    if (is_running(s->state))
        return CRAL_OPERATION_ACTIVE;
    const std::uint32_t algorithm = word_algorithm(signing ? s->mapping.sign : s->mapping.verify);
    if ((algorithm == CRAL_ALG_ECDSA || algorithm == CRAL_ALG_EC) && word_algorithm(s->mapping.digest) == CRAL_ALG_MD5)
        return CRAL_ALGORITHM_INVALID;
    if (!new_aux(s))
        return CRAL_FUNCTION_FAILED;
    s->keyId = key;
    const std::uint32_t rc = s->providers->digestInit(s);
    if (rc != CRAL_OK) {
        release_operation(s);
        return rc;
    }
    s->state = signing ? ST_SIGN_INIT : ST_VERIFY_INIT;
    return CRAL_OK;
}

// Step 2 of signing or verifying: finish the digest, read the key, run the three provider steps.
std::uint32_t signatureRun(CrALSession* s, bool signing, std::uint8_t* signature, std::uint32_t* signatureLength,
                           const std::uint8_t* given, std::uint32_t givenLength)
{
    std::vector<std::uint8_t> digest(128);
    std::uint32_t digestLength = 0;
    std::uint32_t rc = s->providers->digestFinal(s, digest.data(), &digestLength);
    if (rc != CRAL_OK)
        return rc;
    const std::uint32_t algorithm = word_algorithm(signing ? s->mapping.sign : s->mapping.verify);
    const std::uint32_t type = algorithm == CRAL_ALG_RSA    ? KEY_TYPE_RSA
                               : algorithm == CRAL_ALG_ECDSA ? KEY_TYPE_ECDSA
                               : algorithm == CRAL_ALG_EC    ? KEY_TYPE_EC
                                                             : 0;
    if (!type)
        return CRAL_ALGORITHM_INVALID;
    auto record = std::make_unique<AnyKeyRecord>();
    rc = read_pair(type, s->keyId, record.get());
    if (rc == CRAL_OK && signing) {
        std::vector<std::uint8_t> out(512);
        std::uint32_t n = 0;
        rc = s->providers->signInit(s);
        if (rc == CRAL_OK)
            rc = s->providers->sign(s, digest.data(), digestLength, out.data(), &n, record.get());
        if (rc == CRAL_OK)
            rc = s->providers->signFinal(s);
        if (rc == CRAL_OK && !deliver(out, n, signature, signatureLength))
            rc = CRAL_INVALID_PARAMETER;
    } else if (rc == CRAL_OK) {
        rc = s->providers->verifyInit(s);
        if (rc == CRAL_OK)
            rc = s->providers->verify(s, digest.data(), digestLength, given, givenLength, record.get());
        if (rc == CRAL_OK)
            rc = s->providers->verifyFinal(s);
    }
    zantor::ZTWipe(record.get(), sizeof(AnyKeyRecord));
    return rc;
}

// The one-shot and final calls of signing and verifying.
std::uint32_t signatureCall(std::uint32_t session, bool signing, bool whole, const std::uint8_t* data,
                            std::uint32_t length, std::uint8_t* signature, std::uint32_t* signatureLength,
                            const std::uint8_t* given, std::uint32_t givenLength)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    const bool argsOk = (!whole || (data && length)) && (signing ? (signature && signatureLength) : (given && givenLength));
    if (!argsOk)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    const std::int32_t wanted = signing ? (whole ? ST_SIGN_INIT : ST_SIGN_UPDATE) : (whole ? ST_VERIFY_INIT : ST_VERIFY_UPDATE);
    if (s->state != wanted)
        return CRAL_OPERATION_NOT_INITIALIZED;
    std::uint32_t rc = whole ? s->providers->digestUpdate(s, data, length) : CRAL_OK;
    if (rc == CRAL_OK)
        rc = signatureRun(s, signing, signature, signatureLength, given, givenLength);
    if (rc != CRAL_OK)
        return endWith(s, rc);
    release_operation(s);
    s->state = signing ? ST_SIGN_DONE : ST_VERIFY_DONE;
    return CRAL_OK;
}

// The update calls of signing and verifying.
std::uint32_t signatureUpdate(std::uint32_t session, bool signing, const std::uint8_t* data, std::uint32_t length)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!data || !length)
        return CRAL_INVALID_PARAMETER;
    CrALSession* s = find_session(session);
    if (!s)
        return CRAL_SESSION_HANDLE_INVALID;
    const std::int32_t init = signing ? ST_SIGN_INIT : ST_VERIFY_INIT, update = signing ? ST_SIGN_UPDATE : ST_VERIFY_UPDATE;
    if (s->state != init && s->state != update)
        return CRAL_OPERATION_NOT_INITIALIZED;
    const std::uint32_t rc = s->providers->digestUpdate(s, data, length);
    if (rc == CRAL_OK)
        s->state = update;
    return rc;
}

} // namespace

std::uint32_t C_SignInit(std::uint32_t session, std::uint32_t key)
{
    return signatureInit(session, key, true);
}

std::uint32_t C_Sign(std::uint32_t session, const std::uint8_t* data, std::uint32_t length, std::uint8_t* signature,
                     std::uint32_t* signatureLength)
{
    return signatureCall(session, true, true, data, length, signature, signatureLength, nullptr, 0);
}

std::uint32_t C_SignUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length)
{
    return signatureUpdate(session, true, data, length);
}

std::uint32_t C_SignFinal(std::uint32_t session, std::uint8_t* signature, std::uint32_t* signatureLength)
{
    return signatureCall(session, true, false, nullptr, 0, signature, signatureLength, nullptr, 0);
}

std::uint32_t C_VerifyInit(std::uint32_t session, std::uint32_t key)
{
    return signatureInit(session, key, false);
}

std::uint32_t C_Verify(std::uint32_t session, const std::uint8_t* data, std::uint32_t length,
                       const std::uint8_t* signature, std::uint32_t signatureLength)
{
    return signatureCall(session, false, true, data, length, nullptr, nullptr, signature, signatureLength);
}

std::uint32_t C_VerifyUpdate(std::uint32_t session, const std::uint8_t* data, std::uint32_t length)
{
    return signatureUpdate(session, false, data, length);
}

std::uint32_t C_VerifyFinal(std::uint32_t session, const std::uint8_t* signature, std::uint32_t signatureLength)
{
    return signatureCall(session, false, false, nullptr, 0, nullptr, nullptr, signature, signatureLength);
}
