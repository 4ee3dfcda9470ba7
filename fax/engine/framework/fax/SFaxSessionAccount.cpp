// The account stage: the user's account checked by the device, in the short or the long block.
#include "fax/SFaxSession.h"

#include "core/SLogger.h"
#include "core/hexDump.h"
#include "fax/FaxPacket.h"

#include "plat/text.h"

#include <cstring>
#include <string>

namespace VeltorFramework::FaxSDK {

using namespace Packet;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

FaxSdkStatus accountResult(std::uint16_t code)
{
    switch (code) {
    case 0:
        return SUCCESS;
    case 1:
    case 2:
    case 3:
    case 4:
    case 0xFFFF:
        return LOGIN_FAIL;
    case 5:
        return EXCEEDED_ACCOUNT_QUOTA;
    default:
        return ERROR;
    }
}

// Wide text in the code page; false when a character cannot be held.
bool toNarrow(const SWString& text, std::string& out)
{
    bool lossy = false;
    out = plat::toCodePage(text.view(), plat::systemCodePage(), &lossy);
    if (lossy)
        out.clear();
    return !lossy;
}

std::uint32_t encryptedLength(std::size_t n)
{
    return static_cast<std::uint32_t>((n / 16 + 1) * 16);
}

} // namespace

FaxSdkStatus SFaxSession::exchangePublicKey(const std::uint8_t* hostBlob, std::uint8_t* deviceBlob,
                                            std::uint32_t& result)
{
    log().print(L"[FAX PUBLIC KEY EXCHANGE]: START");
    std::uint8_t request[256] = {}, reply[256];
    header(request, 0x01, 0x04, 248);
    std::memcpy(request + 8, hostBlob, 240);
    FaxSdkStatus r = query(request, 256, reply, 256, L"[FAX PUBLIC KEY EXCHANGE]: EXECUTION ERROR",
                           L"[FAX PUBLIC KEY EXCHANGE]: INVALID RESPONSE");
    if (r != SUCCESS)
        return r;
    std::uint16_t word = getU16(reply + 248);
    if (word == 0) {
        result = 0;
        std::memcpy(deviceBlob, reply + 8, 240);
        r = SUCCESS;
    } else if (word == 1) {
        result = 1;
        r = SECURITY_ERROR;
    } else {
        result = 0xFFFF;
        r = ERROR;
    }
    log().print(L"[FAX PUBLIC KEY EXCHANGE]: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::accountQuery(std::uint8_t (&request)[256], std::uint8_t (&reply)[256])
{
    FaxSdkStatus r;
    {
        // The block's account fields never reach a trace.
        SSecretScope secret(request + 8, 248);
        r = query(request, 256, reply, 256, L"[FAX ACCOUNT CHECK]: EXECUTE ERROR", L"[FAX ACCOUNT CHECK]: INVALID RESPONSE");
    }
    std::memset(request, 0, sizeof request);
    return r;
}

FaxSdkStatus SFaxSession::checkAccount(const std::uint8_t* userId, std::uint32_t userIdLength,
                                       const std::uint8_t* password, std::uint32_t passwordLength,
                                       std::uint32_t& code, std::uint32_t& quota, std::uint32_t& permission)
{
    log().print(L"[FAX ACCOUNT CHECK]: START");
    std::uint8_t request[256] = {}, reply[256];
    header(request, 0x01, 0x05, 248);
    putU32(request + 8, userIdLength);
    std::memcpy(request + 12, userId, std::min<std::uint32_t>(userIdLength, 32));
    putU32(request + 44, passwordLength);
    std::memcpy(request + 48, password, std::min<std::uint32_t>(passwordLength, 32));
    FaxSdkStatus r = accountQuery(request, reply);
    if (r != SUCCESS)
        return r;
    code = getU16(reply + 8);
    quota = getU32(reply + 10);
    std::uint8_t p = reply[14];
    permission = p == 0 ? 0 : p == 1 ? 1 : 0xFF;
    r = accountResult(static_cast<std::uint16_t>(code));
    log().print(L"[FAX ACCOUNT CHECK]: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::checkAccountDomain(const std::uint8_t* userId, std::uint32_t userIdLength,
                                             const std::uint8_t* password, std::uint32_t passwordLength,
                                             std::uint32_t groupFlag, std::uint32_t& code)
{
    log().print(L"[FAX ACCOUNT CHECK]: START");
    std::uint8_t request[256] = {}, reply[256];
    header(request, 0x01, 0x05, 248);
    putU32(request + 8, userIdLength);
    std::memcpy(request + 12, userId, std::min<std::uint32_t>(userIdLength, 145));
    putU32(request + 157, passwordLength);
    std::memcpy(request + 161, password, std::min<std::uint32_t>(passwordLength, 48));
    request[209] = groupFlag == 1 ? 2 : 1;
    FaxSdkStatus r = accountQuery(request, reply);
    if (r != SUCCESS)
        return r;
    code = getU16(reply + 8);
    r = accountResult(static_cast<std::uint16_t>(code));
    log().print(L"[FAX ACCOUNT CHECK]: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::accountStage()
{
    FaxSdkStatus r;
    if (!enterStage(5, r, true))
        return r;
    r = SUCCESS;
    quota_ = 0xFFFFFFFF;
    permission_ = 1;
    if (!(caps_ & CapAccount))
        return finishStage(SUCCESS, 6);

    const bool domain = caps_ & CapDomainGroup, encrypted = caps_ & CapAccountEncryption;
    std::string user, password;
    bool converted = toNarrow(job_.userId, user);
    converted = toNarrow(job_.password, password) && converted;
    // Encrypted fields grow to the next whole block: in the short block's 32-byte fields only up to
    // 31 bytes keep their whole ciphertext.
    const std::size_t userLimit = domain ? 129 : (encrypted ? 31 : 32);
    const std::size_t passwordLimit = !domain && encrypted ? 31 : 32;
    if (user.size() > userLimit || password.size() > passwordLimit)
        r = INVALID_PARAMETERS;
    else if (!converted || user.empty() || (!domain && password.empty()))
        r = USER_ID_OR_PASSWORD_IS_EMPTY;
    if (r != SUCCESS) {
        lastError_ = r;
        return r;
    }

    std::uint8_t userField[160] = {}, passwordField[64] = {};
    std::uint32_t userLength = static_cast<std::uint32_t>(user.size());
    std::uint32_t passwordLength = static_cast<std::uint32_t>(password.size());
    if (encrypted) {
        r = encryptData(reinterpret_cast<const std::uint8_t*>(user.data()), userLength, userField,
                        encryptedLength(userLength));
        userLength = encryptedLength(userLength);
        if (r == SUCCESS && passwordLength) {
            r = encryptData(reinterpret_cast<const std::uint8_t*>(password.data()), passwordLength, passwordField,
                            encryptedLength(passwordLength));
            passwordLength = encryptedLength(passwordLength);
        }
    } else {
        std::memcpy(userField, user.data(), userLength);
        std::memcpy(passwordField, password.data(), passwordLength);
    }
    std::fill(user.begin(), user.end(), '\0');
    std::fill(password.begin(), password.end(), '\0');
    if (r == SUCCESS) {
        std::uint32_t code = 0, quota = 0, permission = 0;
        if (domain) {
            r = checkAccountDomain(userField, userLength, passwordField, passwordLength, job_.groupFlag, code);
            if (r == SUCCESS) {
                quota_ = 0xFFFFFFFF;
                permission_ = 0;
            }
        } else {
            r = checkAccount(userField, userLength, passwordField, passwordLength, code, quota, permission);
            if (r == SUCCESS) {
                quota_ = quota;
                permission_ = permission;
                if (quota == 0)
                    r = EXCEEDED_ACCOUNT_QUOTA;
                else if (permission == 1)
                    r = NO_PERMISSION;
                else if (permission != 0)
                    r = ERROR;
            }
        }
    }
    std::memset(userField, 0, sizeof userField);
    std::memset(passwordField, 0, sizeof passwordField);
    if (r != SUCCESS) {
        lastError_ = r;
        return r;
    }
    return finishStage(SUCCESS, 6);
}

} // namespace VeltorFramework::FaxSDK
