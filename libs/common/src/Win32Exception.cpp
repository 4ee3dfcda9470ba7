#include "common/Win32Exception.h"

// "Win32(" + code + the system message text, or empty for code 0.
std::wstring Win32Exception::GetCodeText() const
{
    if (code_ == 0)
        return {};
    return L"Win32(" + std::to_wstring(code_) + SystemMessage(code_);
}

namespace {

// The system's message texts for the error numbers the suite's code meets.
struct SystemText {
    std::int32_t code;
    const wchar_t* text;
};
const SystemText kSystemTexts[] = {
    {0, L"The operation completed successfully."},
    {2, L"The system cannot find the file specified."},
    {3, L"The system cannot find the path specified."},
    {5, L"Access is denied."},
    {6, L"The handle is invalid."},
    {8, L"Not enough memory resources are available to process this command."},
    {13, L"The data is invalid."},
    {14, L"Not enough memory resources are available to complete this operation."},
    {50, L"The request is not supported."},
    {80, L"The file exists."},
    {87, L"The parameter is incorrect."},
    {122, L"The data area passed to a system call is too small."},
    {183, L"Cannot create a file when that file already exists."},
    {234, L"More data is available."},
    {258, L"The wait operation timed out."},
    {259, L"No more data is available."},
    {1010, L"The configuration registry key is invalid."},
    {1012, L"The configuration registry key could not be read."},
    {1013, L"The configuration registry key could not be written."},
    {1018, L"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1168, L"Element not found."},
    {1460, L"This operation returned because the timeout period expired."},
};
// The error a lookup of an unknown number leaves.
constexpr std::int32_t kMessageNotFound = 317;

} // namespace

// The system's English message text for an error number; "Error getting message:" and the
// error of the failed lookup when there is none.
std::wstring Win32Exception::SystemMessage(std::int32_t code)
{
    for (const auto& t : kSystemTexts)
        if (t.code == code)
            return t.text;
    return L"Error getting message:" + std::to_wstring(kMessageNotFound);
}
