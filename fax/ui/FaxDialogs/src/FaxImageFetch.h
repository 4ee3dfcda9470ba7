// A stored fax's image fetched from the fax server into a file, as the send options dialog and the
// journal's preview take it.
#pragma once

#include <plat/types.h>

#include <filesystem>
#include <string>

// The secure form of the request, else the plain one; whether the fax had a cover page in `hadCover`.
HRESULT GetFaxImage(const std::wstring& server, const std::wstring& port, DWORD faxId,
                    const std::filesystem::path& file, bool& hadCover);
