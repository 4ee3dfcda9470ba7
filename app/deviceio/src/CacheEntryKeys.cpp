#include "deviceio/CacheEntryKeys.h"

#include "common/StringUtil.h"

#include <plat/clock.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <sstream>

namespace QVR::DeviceIO {

namespace {

// Units of 100 ns in a time-key step (10 ms) and in five seconds.
constexpr std::uint64_t kKeyUnit = 100000;
constexpr std::uint64_t kBootSlack = 50000000;
// File time of the Unix epoch.
constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ULL;

// A time key as a file time; 0 when it does not parse.
std::uint64_t keyTime(const std::wstring& key)
{
    std::uint64_t t = 0;
    return ParseTimeKey(key, t) ? t : 0;
}

// Orders a stored update time against the present one: 0 equal, -1 earlier, 1 later (or unset).
int compareUpdateTimes(const std::wstring& stored, const std::wstring& present)
{
    std::uint64_t s = keyTime(stored);
    std::uint64_t p = keyTime(present);
    if (s == p)
        return 0;
    if (s == 0)
        return 1;
    return s > p ? 1 : -1;
}

// A decimal number as a leading-blank-skipping, sign-aware 32-bit reader does; no digits give 0.
std::int32_t readSigned(const std::wstring& text)
{
    errno = 0;
    long long v = std::wcstoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(v);
}

} // namespace

// The validity rule: USB entries by firmware version and update time, network entries by boot time.
bool CacheEntryKeys::Matches(const CacheEntryKeys& present) const
{
    if (isUsb && present.isUsb)
        return StringUtil::CompareNoCase(firmwareVersion, present.firmwareVersion) == 0 &&
               compareUpdateTimes(lastUpdateTime, present.lastUpdateTime) == -1;
    if (!isUsb && !present.isUsb) {
        std::uint64_t a = keyTime(lastBootTime);
        std::uint64_t b = keyTime(present.lastBootTime);
        return (a > b ? a - b : b - a) < kBootSlack;
    }
    return true;
}

// Writes the quotient of the file time by 100000 as "upper~lower" in decimal.
std::wstring FormatTimeKey(std::uint64_t fileTime)
{
    std::uint64_t q = fileTime / kKeyUnit;
    return std::to_wstring(static_cast<std::uint32_t>(q >> 32)) + L"~" +
           std::to_wstring(static_cast<std::uint32_t>(q & 0xFFFFFFFFu));
}

// Reads "upper~lower" back into a file time.
bool ParseTimeKey(const std::wstring& text, std::uint64_t& fileTime)
{
    std::vector<std::wstring> parts = StringUtil::Split(text, L"~");
    if (parts.size() != 2)
        return false;
    std::int32_t upper = parts[0].empty() ? 0 : readSigned(parts[0]);
    std::uint32_t lower = 0;
    if (!parts[1].empty()) {
        std::wistringstream in(parts[1]);
        in >> lower;
    }
    std::uint64_t q = (static_cast<std::uint64_t>(static_cast<std::int64_t>(upper)) << 32) + lower;
    fileTime = q * kKeyUnit;
    return true;
}

// The wall clock in force as 100 ns units since 1601.
std::uint64_t CurrentFileTime()
{
    std::int64_t ms = plat::currentClock()->wallMs();
    return kUnixEpochFileTime + static_cast<std::uint64_t>(ms) * 10000ULL;
}

} // namespace QVR::DeviceIO
