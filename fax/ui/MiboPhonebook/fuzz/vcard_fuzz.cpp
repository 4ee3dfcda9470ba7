// Reads and rewrites arbitrary bytes as a contact's vCard.
#include "VCardText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// One input: read it, and rewrite it when it is a vCard.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto fields = ReadVCardText(text))
        (void)UpdateVCardText(text, fields->name + L"x", L"+1 (2) 3");
    return 0;
}
