#include "DeviceIO/QVRDeviceFileMgr.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

#include "DevIOTrace.h"
#include "OemModelCode.h"
#include "plat/clock.h"

namespace Alert::DevIO {

FILETIME QVRDeviceFileMgr::currentSystemTime_;
std::wstring QVRDeviceFileMgr::leftTag_ = L"[";
std::wstring QVRDeviceFileMgr::rightTag_ = L"]";
std::map<std::wstring, std::wstring> QVRDeviceFileMgr::modelNameToModelCode;

namespace {

// 100-nanosecond intervals in a hundredth of a second.
constexpr std::uint64_t kTick = 100000;
// Under 5 seconds in 100-nanosecond intervals.
constexpr std::uint64_t kFiveSeconds = 49999999;

// The parts of the text between the separators, empty ones kept.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
        if (at == std::wstring::npos)
            return parts;
        from = at + 1;
    }
}

// A whole decimal number of 32 bits (sign allowed); false for anything else.
bool decimal32(const std::wstring& text, std::int64_t& value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != L'\0' || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::uint32_t>::max())
        return false;
    value = v;
    return true;
}

// The number at the start of the text (a decimal fraction allowed, whatever the locale); 0 when
// there is none.
double leadingNumber(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text) {
        if (c >= 0x80)
            break;
        narrow.push_back(static_cast<char>(c));
    }
    std::size_t at = 0;
    while (at < narrow.size() && (narrow[at] == ' ' || narrow[at] == '\t'))
        ++at;
    if (at < narrow.size() && narrow[at] == '+')
        ++at;
    double value = 0;
    const auto [end, ec] = std::from_chars(narrow.data() + at, narrow.data() + narrow.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0.0;
}

// A double held within what a 64-bit count can take.
long long clampToCount(double v)
{
    constexpr double kLimit = 4.0e18;
    if (std::isnan(v))
        return 0;
    if (v > kLimit)
        return static_cast<long long>(kLimit);
    if (v < -kLimit)
        return -static_cast<long long>(kLimit);
    return static_cast<long long>(v);
}

} // namespace

// No device yet.
QVRDeviceFileMgr::QVRDeviceFileMgr() = default;

// No device yet; the program's ways with its files.
QVRDeviceFileMgr::QVRDeviceFileMgr(DeviceFileSettings settings) : settings_(std::move(settings)) {}

// Nothing beyond the members.
QVRDeviceFileMgr::~QVRDeviceFileMgr() = default;

// Every member.
QVRDeviceFileMgr::QVRDeviceFileMgr(const QVRDeviceFileMgr& other) = default;

// Every member.
QVRDeviceFileMgr& QVRDeviceFileMgr::operator=(const QVRDeviceFileMgr& other) = default;

// The clock's wall time as a FILETIME.
void QVRDeviceFileMgr::InitSystemTime()
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::InitSystemTime");
    currentSystemTime_ = plat::fileTimeOfWallMs(plat::currentClock()->wallMs());
}

// Hundredths of a second, each half read as a signed 32-bit number.
std::wstring QVRDeviceFileMgr::FileTimeTostring(FILETIME& time)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::FileTimeTostring");
    const std::uint64_t q = plat::fileTimeValue(time) / kTick;
    const auto high = static_cast<std::int32_t>(static_cast<std::uint32_t>(q >> 32));
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(q));
    return std::to_wstring(high) + L"~" + std::to_wstring(low);
}

// Two parts, the low one taken as unsigned 32 bits.
bool QVRDeviceFileMgr::StringtoFileTime(std::wstring text, FILETIME& time)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::StringtoFileTime");
    const std::vector<std::wstring> parts = split(text, L'~');
    std::int64_t high = 0, low = 0;
    if (parts.size() != 2 || !decimal32(parts[0], high) || !decimal32(parts[1], low))
        return false;
    const std::uint64_t q =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32 | static_cast<std::uint32_t>(low);
    time = plat::fileTimeOf(q * kTick);
    return true;
}

// Ticks of a hundredth of a second, in 64 bits.
void QVRDeviceFileMgr::SubstractFromFileTime(FILETIME& time, int ticks)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::SubstractFromFileTime");
    const std::uint64_t step = static_cast<std::uint64_t>(static_cast<std::int64_t>(ticks)) * kTick;
    time = plat::fileTimeOf(plat::fileTimeValue(time) - step);
}

// Less than 5 seconds either way.
bool QVRDeviceFileMgr::QVRIsEqualFileTime(FILETIME& a, FILETIME& b)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::QVRIsEqualFileTime");
    const std::uint64_t x = plat::fileTimeValue(a), y = plat::fileTimeValue(b);
    return (x > y ? x - y : y - x) <= kFiveSeconds;
}

// Unsigned 64-bit order.
int QVRDeviceFileMgr::CompareQVRFileTime(FILETIME& a, FILETIME& b)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::CompareQVRFileTime");
    const std::uint64_t x = plat::fileTimeValue(a), y = plat::fileTimeValue(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

// Split at "^".
bool QVRDeviceFileMgr::GetFWVersionAndTimeStamp(std::wstring text, std::wstring& version, std::wstring& stamp)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetFWVersionAndTimeStamp");
    const std::vector<std::wstring> parts = split(text, L'^');
    if (!parts.empty())
        version = parts[0];
    if (parts.size() >= 2)
        stamp = parts[1];
    return true;
}

// After the last "_", before the last "." that is not its last character.
std::wstring QVRDeviceFileMgr::GetSubStringForLastPosition(std::wstring name)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetSubStringForLastPosition");
    const std::size_t at = name.rfind(L'_');
    if (at == std::wstring::npos || at + 1 >= name.size())
        return {};
    std::wstring tail = name.substr(at + 1);
    const std::size_t dot = tail.rfind(L'.');
    if (dot != std::wstring::npos && dot + 1 < tail.size())
        tail.erase(dot);
    return tail;
}

// Seconds (with a fraction), minutes, hours, days from the last part back.
long long QVRDeviceFileMgr::GetTimeFromSNMPTime(std::wstring text)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetTimeFromSNMPTime");
    static const double kWeights[] = {100.0, 6000.0, 360000.0, 8640000.0};
    const std::vector<std::wstring> parts = split(text, L':');
    long long sum = 0;
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i) {
        const std::wstring& part = parts[parts.size() - 1 - i];
        if (part.empty())
            continue;
        if (i == 0) {
            sum = clampToCount(static_cast<double>(sum) + leadingNumber(part) * kWeights[0]);
        } else {
            const double whole = static_cast<double>(std::wcstoll(part.c_str(), nullptr, 10));
            sum = clampToCount(static_cast<double>(sum) + whole * kWeights[i]);
        }
    }
    return sum;
}

// Each "[...]" read as one hexadecimal number, its low 8 bits kept.
int QVRDeviceFileMgr::ToByteArray(std::wstring text, int max, BYTE* out)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::ToByteArray");
    int written = 0;
    std::size_t from = 0;
    while (written < max && !leftTag_.empty() && !rightTag_.empty()) {
        const std::size_t open = text.find(leftTag_, from);
        if (open == std::wstring::npos)
            break;
        const std::size_t start = open + leftTag_.size();
        const std::size_t close = text.find(rightTag_, start);
        if (close == std::wstring::npos)
            break;
        const std::wstring digits = text.substr(start, close - start);
        wchar_t* end = nullptr;
        const unsigned long long v = std::wcstoull(digits.c_str(), &end, 16);
        const bool hex = !digits.empty() && end != digits.c_str() && digits[0] != L'-' && digits[0] != L'+';
        out[written++] = hex ? static_cast<BYTE>(v & 0xFF) : 0;
        from = close + rightTag_.size();
    }
    return written;
}

// Masked: every byte under the mask equal and some mask bit set.
bool QVRDeviceFileMgr::IsEqualBytes(int n, const BYTE* a, const BYTE* b, const BYTE* mask)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::IsEqualBytes");
    if (n <= 0)
        return false;
    bool anyMask = false;
    for (int i = 0; i < n; ++i) {
        const BYTE m = mask ? mask[i] : 0xFF;
        anyMask = anyMask || m != 0;
        if ((a[i] & m) != (b[i] & m))
            return false;
    }
    return anyMask;
}

// The memo first; a new code is kept under the name asked and the name finally asked.
std::wstring QVRDeviceFileMgr::GetModelCodeFromModelName(std::wstring name)
{
    qvrdevio::Trace trace(L"QVRDeviceFileMgr::GetModelCodeFromModelName");
    const auto known = modelNameToModelCode.find(name);
    if (known != modelNameToModelCode.end())
        return known->second;
    std::wstring asked;
    const std::wstring code = qvrdevio::OemModelCode(name, &asked);
    modelNameToModelCode[asked] = code;
    modelNameToModelCode[name] = code;
    return code;
}

} // namespace Alert::DevIO
