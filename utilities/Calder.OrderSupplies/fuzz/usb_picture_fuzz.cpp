// The USB picture transfer over any device answers: the input's first 16 bytes are the header, the
// rest comes in reads of at most the next byte's count (plus one) each.
#include "ordersupply/USBDevMon.h"

#include <cstring>
#include <string>

// One device's answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    std::string picture;
    const bool whole = OrderSupply::ReadPrinterPicture(
        [](const std::uint8_t*, std::uint32_t length) { return length == 16; },
        [&](std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) {
            count = 0;
            if (at >= size)
                return false;
            std::size_t n = length == 16 ? 16 : std::size_t(data[at++]) + 1;
            n = std::min<std::size_t>({n, length, size - at});
            std::memcpy(buffer, data + at, n);
            at += n;
            count = static_cast<std::uint32_t>(n);
            return true;
        },
        picture);
    if (whole && picture.size() > OrderSupply::USBDevMonEx::kMaxPictureBytes)
        __builtin_trap();
    if (!whole && !picture.empty())
        __builtin_trap();
    return 0;
}
