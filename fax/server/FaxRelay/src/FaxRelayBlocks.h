// The fields of a request block as the handlers read and write them: UTF-16 texts in fixed fields
// and the device account record.
#pragma once

#include <faxcommon/FaxCredentials.h>

#include <cstddef>
#include <string>

namespace faxrelay {

// A UTF-16 text of at most `units` units at the offset, up to its terminator or the block's end.
std::wstring BlockText(const std::string& block, std::size_t at, std::size_t units);
// Writes a text as UTF-16 into a field of `bytes` bytes, cut so that its terminator stays; the rest
// of the field is zero.
void PutBlockText(std::string& block, std::size_t at, std::size_t bytes, const std::wstring& text);
// The account record at the offset (zero where the block ends first).
FaxCredentials CredentialsAt(const std::string& block, std::size_t at);

} // namespace faxrelay
