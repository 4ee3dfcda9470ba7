// Outside texts through the light session: the engine's error text picks a message key, and the
// device's key and file type go into commands, which must stay one quoted string each and name a
// plain extension. Input: error text, key and file type, separated by NUL bytes.
#include "LPixop.h"
#include "PixopScripts.h"

#include <plat/text.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether the text, put between single quotes, is one string with nothing after it.
bool OneQuotedString(const std::wstring& inner)
{
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == L'\\') {
            ++i;
            if (i == inner.size())
                return false; // would escape the closing quote
        } else if (inner[i] == L'\'' || inner[i] == L'\n' || inner[i] == L'\r') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[3];
    int n = 0;
    for (std::size_t i = 0; i < size && n < 3; ++i) {
        if (data[i] == 0)
            ++n;
        else
            parts[n] += static_cast<char>(data[i]);
    }
    (void)CLPixop::ErrorMessageKey(plat::fromUtf8(parts[0]));
    if (!OneQuotedString(pixop::AppKeyText(plat::fromUtf8(parts[1]))))
        std::abort();
    if (!OneQuotedString(pixop::QuoteScriptText(plat::fromUtf8(parts[2]))))
        std::abort();

    // The file type as a profile's old-form type: the extension stays a plain name.
    std::string escaped;
    for (char c : parts[2])
        escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    std::string profile = "<?xml version=\"1.0\"?><pcscansettings><profiles><profile name=\"P\"><basic><format><type>" +
                          escaped + "</type></format></basic></profile></profiles></pcscansettings>";
    auto session = plat::com::makeObject<CLPixop>();
    tagS2PC_ConnectionInfo record{};
    if (session->SetScanProfile(profile, 0, &record)) {
        session->GetOutputExtension();
        for (wchar_t c : session->OutputExtension())
            if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
                std::abort();
    }
    return 0;
}
