// The crypto session wrapper and the counted start-up of the crypto library.
#include "crypto/SCrALSession.h"

#include "core/SLogger.h"
#include "cral/cral.h"

#include <atomic>
#include <new>

namespace VeltorFramework {

namespace {

Logger::SLogModule& cralLog()
{
    return Logger::getLogModule(L"VF_CRAL_SDK");
}

// The library is initialised by the first user of the framework in a process and finalised by the
// last one, when the library that holds the framework is unloaded.
class CrALLibrary {
public:
    CrALLibrary()
    {
        if (users_.fetch_add(1) == 0 && C_Initialize() != CRAL_OK)
            users_.fetch_sub(1);
    }
    ~CrALLibrary()
    {
        if (users_.load() == 1)
            C_Finalize();
        users_.fetch_sub(1);
    }

private:
    static std::atomic<int> users_;
};

std::atomic<int> CrALLibrary::users_{0};
CrALLibrary g_library;

// The expected blob size of a key's mapping.
std::uint32_t expectedWrapSize(const SCrALMapping& mapping)
{
    return mapping.algorithm == CRAL_ALG_AES ? 44 : mapping.algorithm == CRAL_ALG_EC ? 240 : 1;
}

// The derived key mapping for a key-size code.
SCrALMapping derivedMapping(std::uint32_t keySize)
{
    return {1, CRAL_ALG_AES, CRAL_MODE_CBC, CRAL_PAD_PKCS7, keySize, CRAL_ENGINE_ZANTOR};
}

} // namespace

const SCrALMapping ecKeyMapping = {0, CRAL_ALG_EC, 0, 0, CRAL_KEY_160, CRAL_ENGINE_ZANTOR};

const wchar_t* crALErrorName(std::uint32_t code)
{
    switch (code) {
    case 0:
        return L"Ok";
    case 5:
        return L"Function failed";
    case 6:
        return L"Function not supported";
    case 7:
        return L"Padding is invalid";
    case 8:
        return L"Algorithm is invalid";
    case 9:
        return L"Engine is invalid";
    case 10:
        return L"Symmetric mode is invalid";
    case 11:
        return L"Key size is invalid";
    case 12:
        return L"Mapping table is invalid";
    case 13:
        return L"KMM is invalid";
    case 14:
        return L"Key is invalid";
    case 144:
        return L"Operation is active";
    case 145:
        return L"Operation not initialized";
    case 177:
        return L"Too many open sessions";
    case 179:
        return L"Session handle is invalid";
    case 400:
        return L"CrAL not initialized";
    case 401:
        return L"CrAL already initialized";
    case 416:
        return L"Invalid parameter";
    default:
        return L"unknown";
    }
}

SCrALRes crALResult(std::uint32_t code)
{
    return code == 0 ? SUCCESS : code == 6 ? NOT_SUPPORTED : code == 11 ? INVALID_KEY : UNKNOWN;
}

namespace CrALSDK::Inner {

namespace {

// Logs a library failure with its name and gives the wrapper result.
SCrALRes failed(const wchar_t* line, std::uint32_t code)
{
    cralLog().print(line, crALErrorName(code));
    return crALResult(code);
}

} // namespace

SCrALSessionInstance::~SCrALSessionInstance()
{
    close();
}

SCrALRes SCrALSessionInstance::open()
{
    if (isOpen())
        return MISUSE;
    std::uint32_t id = 0;
    if (const std::uint32_t rc = C_OpenSession(&id))
        return failed(L"SCrALSessionInstance::open: C_OpenSession failed: %ts", rc);
    handle_ = id;
    return SUCCESS;
}

void SCrALSessionInstance::close()
{
    if (!isOpen())
        return;
    // the library keeps keys until they are deleted, whatever becomes of the session
    for (std::uint32_t key : keys_)
        if (const std::uint32_t rc = C_DeleteKey(handle_, key))
            failed(L"SCrALSessionInstance::deleteKey: C_DeleteKey failed: %ts", rc);
    keys_.clear();
    const std::uint32_t rc = C_CloseSession(handle_);
    handle_ = 0;
    if (rc)
        failed(L"SCrALSessionInstance::close: C_CloseSession failed: %ts", rc);
}

SCrALRes SCrALSessionInstance::deleteKey(std::uint32_t key)
{
    if (!isOpen())
        return MISUSE;
    std::erase(keys_, key);
    if (const std::uint32_t rc = C_DeleteKey(handle_, key))
        return failed(L"SCrALSessionInstance::deleteKey: C_DeleteKey failed: %ts", rc);
    return SUCCESS;
}

SCrALRes SCrALSessionInstance::made(std::uint32_t handle, const SCrALMapping& mapping, SSharedPtr<SCrALKeyInstance>& key)
{
    try {
        keys_.push_back(handle);
    } catch (const std::bad_alloc&) {
        C_DeleteKey(handle_, handle);
        return UNKNOWN;
    }
    key.reset(new (std::nothrow) SCrALKeyInstance{handle, mapping});
    if (!key) {
        deleteKey(handle);
        return UNKNOWN;
    }
    return SUCCESS;
}

SCrALRes SCrALSessionInstance::changeEncryptType(std::uint32_t type)
{
    if (!isOpen())
        return MISUSE;
    if (const std::uint32_t rc = C_ChangeEncryptType(handle_, type))
        return failed(L"SCrALSessionInstance::changeEncryptType: C_ChangeEncryptType failed: %ts", rc);
    return SUCCESS;
}

SCrALRes SCrALSessionInstance::changeCryptoMapping(const SCrALMapping& m)
{
    if (!isOpen())
        return MISUSE;
    if (const std::uint32_t rc =
            C_ChangeCryptoMapping(handle_, m.category, m.algorithm, m.mode, m.padding, m.keySize, m.engine))
        return failed(L"SCrALSessionInstance::changeCryptoMapping: C_ChangeCryptoMapping failed: %ts", rc);
    return SUCCESS;
}

SCrALRes SCrALSessionInstance::encryptTypeFor(const SCrALMapping& mapping, const wchar_t* operation)
{
    if (mapping.category > 1)
        return SUCCESS;
    const SCrALRes rc = changeEncryptType(mapping.category == 1 ? CRAL_ENCRYPT_SYMMETRIC : CRAL_ENCRYPT_ASYMMETRIC);
    if (rc != SUCCESS)
        cralLog().print(L"%ts: unable to change encrypt type", operation);
    return rc;
}

SCrALRes SCrALSessionInstance::generateKeyPair(const SCrALMapping& mapping, SSharedPtr<SCrALKeyInstance>& key)
{
    if (!isOpen())
        return MISUSE;
    if (const SCrALRes rc = changeCryptoMapping(mapping)) {
        cralLog().print(L"SCrALSessionInstance::generateKeyPair: unable to change crypto mapping");
        return rc;
    }
    std::uint32_t id = 0;
    if (const std::uint32_t rc = C_GenerateKeyPair(handle_, &id))
        return failed(L"SCrALSessionInstance::generateKeyPair: C_GenerateKeyPair failed: %ts", rc);
    return made(id, mapping, key);
}

SCrALRes SCrALSessionInstance::wrapKey(const SCrALKeyInstance& key, std::uint8_t* out, std::uint32_t& length)
{
    if (!isOpen())
        return MISUSE;
    if (!(key.mapping == ecKeyMapping))
        return INVALID_KEY;
    if (const SCrALRes rc = encryptTypeFor(key.mapping, L"SCrALSessionInstance::wrapKey"))
        return rc;
    if (const SCrALRes rc = changeCryptoMapping(key.mapping)) {
        cralLog().print(L"SCrALSessionInstance::wrapKey: unable to change crypto mapping");
        return rc;
    }
    if (const std::uint32_t rc = C_WrapKey(handle_, 0, key.handle, out, &length))
        return failed(L"SCrALSessionInstance::wrapKey: C_WrapKey failed: %ts", rc);
    return length > expectedWrapSize(key.mapping) ? UNKNOWN : SUCCESS;
}

SCrALRes SCrALSessionInstance::unwrapKey(const SCrALMapping& mapping, const std::uint8_t* blob,
                                         std::uint32_t blobLength, SSharedPtr<SCrALKeyInstance>& key)
{
    if (!isOpen())
        return MISUSE;
    if (const SCrALRes rc = encryptTypeFor(mapping, L"SCrALSessionInstance::unwrapKey"))
        return rc;
    if (const SCrALRes rc = changeCryptoMapping(mapping)) {
        cralLog().print(L"SCrALSessionInstance::unwrapKey: unable to change crypto mapping");
        return rc;
    }
    std::uint32_t id = 0;
    if (const std::uint32_t rc = C_UnwrapKey(handle_, 0, blob, blobLength, &id))
        return failed(L"SCrALSessionInstance::unwrapKey: C_UnwrapKey failed: %ts", rc);
    return made(id, mapping, key);
}

SCrALRes SCrALSessionInstance::deriveKey(const SCrALKeyInstance& ownKey, const SCrALKeyInstance& peerKey,
                                         std::uint32_t keySize, SSharedPtr<SCrALKeyInstance>& key)
{
    if (!isOpen())
        return MISUSE;
    if (!(ownKey.mapping == peerKey.mapping) || !(ownKey.mapping == ecKeyMapping))
        return INVALID_KEY;
    if (const SCrALRes rc = changeCryptoMapping(ownKey.mapping)) {
        cralLog().print(L"SCrALSessionInstance::deriveKey: unable to change crypto mapping");
        return rc;
    }
    std::uint32_t id = 0;
    if (const std::uint32_t rc = C_DeriveKeyEx(handle_, ownKey.handle, peerKey.handle, keySize, &id))
        return failed(L"SCrALSessionInstance::deriveKey: C_DeriveKeyEx failed: %ts", rc);
    return made(id, derivedMapping(keySize), key);
}

SCrALRes SCrALSessionInstance::symmetricEncrypt(const SCrALKeyInstance& key, const std::uint8_t* input,
                                                std::uint32_t inputLength, std::uint8_t* out, std::uint32_t& outLength)
{
    if (!isOpen())
        return MISUSE;
    if (key.mapping.category != 1)
        return INVALID_KEY;
    if (const SCrALRes rc = changeEncryptType(CRAL_ENCRYPT_SYMMETRIC)) {
        cralLog().print(L"SCrALSessionInstance::symmetricEncrypt: unable to change encrypt type");
        return rc;
    }
    if (const SCrALRes rc = changeCryptoMapping(key.mapping)) {
        cralLog().print(L"SCrALSessionInstance::symmetricEncrypt: unable to change crypto mapping");
        return rc;
    }
    if (const std::uint32_t rc = C_EncryptInit(handle_, key.handle))
        return failed(L"SCrALSessionInstance::symmetricEncrypt: C_EncryptInit failed: %ts", rc);
    if (const std::uint32_t rc = C_Encrypt(handle_, input, inputLength, out, &outLength))
        return failed(L"SCrALSessionInstance::symmetricEncrypt: C_Encrypt failed: %ts", rc);
    return outLength > (inputLength / 16 + 1) * 16 ? UNKNOWN : SUCCESS;
}

} // namespace CrALSDK::Inner

using CrALSDK::Inner::SCrALKeyInstance;
using CrALSDK::Inner::SCrALSessionInstance;

SCrALRes SCrALSession::open()
{
    if (isOpen())
        return MISUSE;
    SSharedPtr<SCrALSessionInstance> instance(new (std::nothrow) SCrALSessionInstance());
    if (!instance)
        return UNKNOWN;
    const SCrALRes rc = instance->open();
    if (rc == SUCCESS)
        instance_ = instance;
    return rc;
}

void SCrALSession::close()
{
    if (!instance_)
        return;
    instance_->close();
    instance_.reset();
}

void SCrALSession::adopt(SCrALKey& key, const SSharedPtr<SCrALKeyInstance>& instance) const
{
    key.reset();
    key.session_ = instance_;
    key.key_ = instance;
}

SCrALRes SCrALSession::generateKeyPair(SCrALKey& key)
{
    if (!isOpen())
        return MISUSE;
    SSharedPtr<SCrALKeyInstance> made;
    const SCrALRes rc = instance_->generateKeyPair(ecKeyMapping, made);
    if (rc == SUCCESS)
        adopt(key, made);
    return rc;
}

SCrALRes SCrALSession::unwrapKey(const std::uint8_t* blob, std::uint32_t blobLength, SCrALKey& key)
{
    if (!isOpen())
        return MISUSE;
    SSharedPtr<SCrALKeyInstance> made;
    const SCrALRes rc = instance_->unwrapKey(ecKeyMapping, blob, blobLength, made);
    if (rc == SUCCESS)
        adopt(key, made);
    return rc;
}

SCrALRes SCrALSession::deriveKey(const SCrALKey& own, const SCrALKey& peer, std::uint32_t sizeFlag, SCrALKey& key)
{
    if (!isOpen() || own.empty() || peer.empty())
        return MISUSE;
    const std::uint32_t code = sizeFlag == 0 ? CRAL_KEY_128 : sizeFlag == 1 ? CRAL_KEY_256 : 16;
    SSharedPtr<SCrALKeyInstance> made;
    const SCrALRes rc = instance_->deriveKey(*own.key_, *peer.key_, code, made);
    if (rc == SUCCESS)
        adopt(key, made);
    return rc;
}

SCrALKey::~SCrALKey()
{
    reset();
}

SCrALRes SCrALKey::wrap(std::uint8_t* out, std::uint32_t& length) const
{
    if (!key_ || !session_)
        return MISUSE;
    return session_->wrapKey(*key_, out, length);
}

SCrALRes SCrALKey::symmetricEncrypt(const std::uint8_t* input, std::uint32_t inputLength, std::uint8_t* out,
                                    std::uint32_t& outLength) const
{
    if (!key_ || !session_)
        return MISUSE;
    return session_->symmetricEncrypt(*key_, input, inputLength, out, outLength);
}

std::uint32_t SCrALKey::wrappedSize() const
{
    return key_ ? expectedWrapSize(key_->mapping) : 1;
}

std::uint32_t SCrALKey::encryptedSize(std::uint32_t n) const
{
    return key_ ? (n / 16 + 1) * 16 : 1;
}

void SCrALKey::reset()
{
    if (key_ && session_)
        session_->deleteKey(key_->handle); // a failure is logged there
    key_.reset();
    session_.reset();
}

} // namespace VeltorFramework
