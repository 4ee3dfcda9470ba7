#include "PortText.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

#include "plat/hex.h"

namespace porttext {

// The leading decimal number of a field, within int.
int leadingNumber(const std::wstring& field)
{
    std::size_t i = 0;
    while (i < field.size() && std::iswspace(static_cast<wint_t>(field[i])))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == L'+' || field[i] == L'-'))
        negative = field[i++] == L'-';
    long long value = 0;
    for (; i < field.size() && field[i] >= L'0' && field[i] <= L'9'; ++i)
        value = std::min<long long>(value * 10 + (field[i] - L'0'), 0x80000000LL);
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Eight status bytes from their hexadecimal digits.
void statusFromHex(const std::string& hex, std::uint8_t (&bytes)[8])
{
    for (std::size_t i = 0; i < 8; ++i) {
        const int high = 2 * i < hex.size() ? plat::hexDigitValue(hex[2 * i]) : 0;
        const int low = 2 * i + 1 < hex.size() ? plat::hexDigitValue(hex[2 * i + 1]) : 0;
        bytes[i] = static_cast<std::uint8_t>((std::max(high, 0) << 4) | std::max(low, 0));
    }
}

} // namespace porttext
