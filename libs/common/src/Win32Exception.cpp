#include "common/Win32Exception.h"

#include <cerrno>
#include <cstring>

// "Win32(" + code + the system message text, or empty for code 0.
std::wstring Win32Exception::GetCodeText() const
{
    if (code_ == 0)
        return {};
    return L"Win32(" + std::to_wstring(code_) + SystemMessage(code_);
}

// The system's English description of an error number; "Error getting message:" and the
// error of the failed lookup when the number has no description.
std::wstring Win32Exception::SystemMessage(std::int32_t code)
{
    const char* text = code > 0 ? strerrordesc_np(code) : nullptr;
    if (text == nullptr)
        return L"Error getting message:" + std::to_wstring(EINVAL);
    return SourceFile(text);
}
