// Fuzzes the web translator's reply reader with arbitrary reply bodies.
#include "localization/GoogleTranslator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Reads one reply; an accepted translation must pass the reader's own limits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring out;
    if (GoogleTranslator::ReadReply(std::string_view(reinterpret_cast<const char*>(data), size), out)) {
        if (out.empty() || out.size() > GoogleTranslator::kMaxTranslation)
            std::abort();
        for (wchar_t c : out)
            if (c == L'<' || c == L'>' || c < 0x20)
                std::abort();
    }
    return 0;
}
