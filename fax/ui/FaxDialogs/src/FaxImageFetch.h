// A stored fax's image asked of the fax server and written to a file, as the send options dialog and
// the journal's preview take it on their exchange threads.
#pragma once

#include <plat/types.h>

#include <filesystem>
#include <string>

// The request for the fax's image, in its secure form or the plain one.
std::string FaxImageRequest(const std::wstring& port, DWORD faxId, bool secure);
// Whether the server knows no secure form: the plain request is asked next.
bool FaxImageWantsPlain(HRESULT hr);
// The image of the server's reply to the request written to the file.
HRESULT SaveFaxImage(HRESULT hr, const std::string& reply, bool secure, const std::filesystem::path& file,
                     bool& hadCover);
