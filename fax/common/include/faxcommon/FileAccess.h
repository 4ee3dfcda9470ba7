// Giving an account full access to a file of the fax programs (an image, a page file): an entry of
// the file's access list. An account is "DOMAIN\user" or a user alone; no domain, or this
// computer's name ("localhost", ".") as the domain, names a local user, any other the user the
// system lists as "DOMAIN\user".
#pragma once

#include <plat/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace faxfiles {

// The user an account names; empty when the system knows none.
std::optional<std::uint32_t> AccountUser(const std::wstring& account);

// S_OK; 0x80070002 for a missing file; HRESULT_FROM_WIN32(ERROR_NONE_MAPPED) for an account the
// system does not know; the access list's error otherwise (a link at the path is refused).
HRESULT AddAccountToFileDACL(const std::wstring& path, const std::wstring& account);

} // namespace faxfiles
