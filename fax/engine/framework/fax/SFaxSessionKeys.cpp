// The keys stage and the encryption of account fields and page blocks with the agreed key.
#include "fax/SFaxSessionCrypto.h"

#include "core/SLogger.h"

#include <new>

namespace VeltorFramework::FaxSDK {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

} // namespace

void SFaxSession::closeCrypto()
{
    if (!crypto_)
        return;
    crypto_->sharedKey.reset();
    crypto_->deviceKey.reset();
    crypto_->hostKey.reset();
    crypto_->session.close();
    crypto_.reset();
}

FaxSdkStatus SFaxSession::keysStage()
{
    FaxSdkStatus r;
    if (!enterStage(4, r, true))
        return r;
    if (!(caps_ & (CapDataEncryption | CapAccountEncryption)))
        return finishStage(SUCCESS, 5);
    closeCrypto();
    crypto_.reset(new (std::nothrow) Crypto());
    auto fail = [this] {
        lastError_ = SECURITY_ERROR;
        return SECURITY_ERROR;
    };
    if (!crypto_ || crypto_->session.open() != SCrALRes::SUCCESS)
        return fail();
    if (crypto_->session.generateKeyPair(crypto_->hostKey) != SCrALRes::SUCCESS)
        return fail();
    std::uint8_t hostBlob[240] = {}, deviceBlob[240] = {};
    std::uint32_t length = crypto_->hostKey.wrappedSize();
    if (length != sizeof hostBlob || crypto_->hostKey.wrap(hostBlob, length) != SCrALRes::SUCCESS)
        return fail();
    std::uint32_t result = 0;
    r = exchangePublicKey(hostBlob, deviceBlob, result);
    if (r != SUCCESS) {
        lastError_ = r;
        return r;
    }
    if (crypto_->session.unwrapKey(deviceBlob, sizeof deviceBlob, crypto_->deviceKey) != SCrALRes::SUCCESS)
        return fail();
    if (crypto_->session.deriveKey(crypto_->hostKey, crypto_->deviceKey, 1, crypto_->sharedKey) != SCrALRes::SUCCESS)
        return fail();
    return finishStage(SUCCESS, 5);
}

FaxSdkStatus SFaxSession::encryptData(const std::uint8_t* plain, std::uint32_t plainLength, std::uint8_t* out,
                                      std::uint32_t expectedLength)
{
    std::uint32_t produced = expectedLength;
    if (!crypto_ || crypto_->sharedKey.symmetricEncrypt(plain, plainLength, out, produced) != SCrALRes::SUCCESS) {
        lastError_ = SECURITY_ERROR;
        return SECURITY_ERROR;
    }
    if (produced != expectedLength) {
        log().print(L"[ENCRYPT DATA]: ERROR encrypted_data_len (%i) != encrypted_data_size (%i)", expectedLength, produced);
        return SECURITY_ERROR;
    }
    return SUCCESS;
}

} // namespace VeltorFramework::FaxSDK
