// Small helpers of the dialogs' requests: a request block with its command, and the 260-character
// text fields.
#pragma once

#include <faxcommon/FaxPipeMessage.h>

#include <cstdint>
#include <string>

// A request block with the command and the value at offset 4, the rest zero.
inline std::string CommandBlock(std::uint32_t command, std::uint32_t value)
{
    std::string r(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(r, 0, command);
    faxpipe::PutU32(r, 4, value);
    return r;
}

// A text cut to a 260-character field; a null text is the empty one.
inline std::wstring PathText(const wchar_t* text)
{
    std::wstring s = text ? text : L"";
    if (s.size() > 259)
        s.resize(259);
    return s;
}
