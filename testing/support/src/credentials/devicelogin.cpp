#include "qvrtest/devicelogin.h"

#include "credentials/CredentialRecord.h"

#include <filesystem>
#include <system_error>

namespace qvrtest {

// One save of the store for the selected device.
bool StoreDeviceLogin(ICredentialHost& host, const std::wstring& userid, const std::wstring& password)
{
    CredentialRecord record(&host);
    return record.Load() == CredentialRecord::kOk &&
           record.SaveDeviceCredentials(CredentialRecord::kDeviceLogin, LoginInfo{{}, userid, password}) ==
               CredentialRecord::kOk;
}

// Removes the document, a link in its place included.
void ClearDeviceLogins()
{
    std::error_code ec;
    std::filesystem::remove(CredentialRecord::DocumentPath(), ec);
}

} // namespace qvrtest
