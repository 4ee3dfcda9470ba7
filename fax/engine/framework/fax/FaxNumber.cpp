// Packing and unpacking fax numbers.
#include "fax/FaxNumber.h"

namespace VeltorFramework::FaxSDK {
namespace {

int codeOf(wchar_t c)
{
    for (int i = 0; i < 15; ++i)
        if (kFaxNumberAlphabet[i] == c)
            return i;
    return -1;
}

} // namespace

bool packFaxNumber(const wchar_t* number, std::size_t length, std::uint8_t* out, std::size_t outSize)
{
    if ((!number && length) || !out || length > outSize * 2)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (codeOf(number[i]) < 0)
            return false;
    for (std::size_t i = 0; i < length; i += 2) {
        int high = codeOf(number[i]);
        int low = i + 1 < length ? codeOf(number[i + 1]) : 15;
        out[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

bool unpackFaxNumber(const std::uint8_t* bytes, std::size_t count, wchar_t* outChars, std::size_t outCapacity)
{
    if (!outChars || (count && !bytes) || outCapacity < count * 2 + 1)
        return false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (int code : {bytes[i] >> 4, bytes[i] & 0x0F}) {
            if (code == 15) {
                outChars[n] = 0;
                return true;
            }
            outChars[n++] = kFaxNumberAlphabet[code];
        }
    }
    outChars[n] = 0;
    return true;
}

} // namespace VeltorFramework::FaxSDK
