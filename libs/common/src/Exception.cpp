#include "common/Exception.h"

#include <utility>

// Stores the message, code and file; keeps the line as decimal text.
Exception::Exception(std::wstring message, std::int32_t code, std::wstring file, int line)
    : message_(std::move(message)), code_(code), file_(std::move(file)), line_(std::to_wstring(line))
{
}

// The code in decimal, or empty for code 0.
std::wstring Exception::GetCodeText() const
{
    if (code_ == 0)
        return {};
    return std::to_wstring(code_);
}

// The code.
std::int32_t Exception::GetCode() const
{
    return code_;
}

// A copy of the message.
std::wstring Exception::GetMessageText() const
{
    return message_;
}

// Widens an ASCII source file name.
std::wstring Exception::SourceFile(const char* file)
{
    if (file == nullptr)
        return {};
    std::wstring out;
    for (const char* p = file; *p != '\0'; ++p)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}
