// Access-list entries for accounts on the fax programs' files.
#include "faxcommon/FileAccess.h"
#include "plat/path.h"

#include <plat/fileaccess.h>
#include <plat/system.h>
#include <plat/text.h>

namespace faxfiles {

std::optional<std::uint32_t> AccountUser(const std::wstring& account)
{
    const std::size_t slash = account.find(L'\\');
    if (slash == std::wstring::npos)
        return plat::userIdOf(plat::toUtf8(account));
    const std::wstring domain = account.substr(0, slash), user = account.substr(slash + 1);
    if (user.empty())
        return std::nullopt;
    if (domain.empty() || domain == L"." || plat::equalsNoCaseAscii(domain, L"localhost") ||
        plat::equalsNoCaseAscii(domain, plat::fromUtf8(plat::computerName())))
        return plat::userIdOf(plat::toUtf8(user));
    return plat::userIdOf(plat::toUtf8(account));
}

HRESULT AddAccountToFileDACL(const std::wstring& path, const std::wstring& account)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(plat::toPath(path), ec)))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::optional<std::uint32_t> uid = AccountUser(account);
    if (!uid)
        return HRESULT_FROM_WIN32(ERROR_NONE_MAPPED);
    const DWORD e = plat::grantFileAccess(plat::toPath(path), *uid);
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(e);
}

} // namespace faxfiles
