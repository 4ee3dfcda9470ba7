// The keys stage and the encryption of account fields and page blocks with the agreed key.
#include "fax/SFaxSessionCrypto.h"

#include "core/SLogger.h"

namespace VeltorFramework::FaxSDK {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

} // namespace

void SFaxSession::closeCrypto()
{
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
    log().print(L"[FAX PUBLIC KEY EXCHANGE]: %ts", faxSdkStatusName(SECURITY_ERROR));
    lastError_ = SECURITY_ERROR;
    return SECURITY_ERROR;
}

FaxSdkStatus SFaxSession::encryptData(const std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t)
{
    lastError_ = SECURITY_ERROR;
    return SECURITY_ERROR;
}

} // namespace VeltorFramework::FaxSDK
