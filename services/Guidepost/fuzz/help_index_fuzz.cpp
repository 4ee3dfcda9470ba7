// The help index reader over any bytes, and the redirect page of what its pages name.
#include "HelpIndex.h"
#include "HelpPageLauncher.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const HelpIndex index = HelpIndex::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t chars = 0;
    for (const wchar_t* topic : {L"PaperJam", L"UsbCableOff", L"Default"})
        for (const std::wstring& page : HelpIndex::Pages(index.Topic(topic))) {
            const std::string redirect = HelpPageLauncher::RedirectText(L"/guide/" + page);
            if (redirect.find("\";</script>") != redirect.size() - 11)
                __builtin_trap();
            chars += redirect.size();
        }
    for (const char* kind : {"Info", "Warning", "Error"})
        chars += HelpIndex::Pages(index.Default(kind)).size();
    chars += HelpIndex::Text(index.Topic(L"PaperJam")).size();
    return chars == SIZE_MAX ? 1 : 0;
}
