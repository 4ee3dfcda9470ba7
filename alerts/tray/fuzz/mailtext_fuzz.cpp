// The alert mail's text handling: IsRecentAlert over any timestamp and MacroExpander::Expand over
// any template, whose plain text (no marker) comes back unchanged.
#include "tray/EmailAlertFormatter.h"
#include "tray/MacroExpander.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plat/text.h"

namespace {

// Every macro expands to its name in braces.
struct Braces : IMacroDataProvider {
    std::wstring getMacroData(const std::wstring&, const std::wstring& name) override
    {
        return L"{" + name + L"}";
    }
};

} // namespace

// One input: its first byte the interval, the rest the timestamp and the template.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    EmailAlertFormatter::IsRecentAlert(text, data[0] * 10, 1'800'000'000);
    Braces provider;
    MacroExpander expander(provider);
    const std::wstring out = expander.Expand(text);
    if (text.find(L"^[") == std::wstring::npos && out != text)
        std::abort();
    return 0;
}
