// Host texts of any bytes: no text is both literals, and a literal's standard form is a literal of
// the same kind with the same standard form.
#include "HostText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string v4, v6, again;
    const bool isV4 = IsIPv4Literal(text, &v4);
    const bool isV6 = IsIPv6Literal(text, &v6);
    if ((isV4 && isV6) || IsHostName(text) != (!isV4 && !isV6))
        std::abort();
    if (isV4 && (!IsIPv4Literal(v4, &again) || again != v4))
        std::abort();
    if (isV6 && (!IsIPv6Literal(v6, &again) || again != v6))
        std::abort();
    return 0;
}
