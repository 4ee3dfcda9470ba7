// The script session's readers of engine output on any text, and the quoting rule: any text quoted
// into x='...' compiles and reads back as itself, and any device key stays one string.
#include "../tests/LuaCheck.h"
#include "PixopScripts.h"

#include "plat/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// One input: read as engine output by every reader, then quoted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = plat::fromUtf8(bytes);
    bool found = false;
    pixop::LastScannerId(text, found);
    pixop::MarkerValueHolds(text, L"yes", found);
    float a = 0, b = 0, w = 8.27f, h = 11.69f, l = 0, t = 0;
    bool valid = pixop::ReadMaxArea(text, a, b) && a > 0 && b > 0;
    pixop::PlacePage(valid, a, b, w, h, l, t, true);
    pixop::ErrorMessageKey(text);
    const std::string utf8 = plat::toUtf8(text);
    const std::string chunk = "x='" + plat::toUtf8(pixop::QuoteScriptText(text)) + "'";
    if (pixop_test::QuotedValue(chunk) != utf8)
        std::abort();
    // Any device key stays one string.
    if (!pixop_test::QuotedValue("x='" + plat::toUtf8(pixop::AppKeyText(text)) + "'"))
        std::abort();
    return 0;
}
