#include "LayoutEngine.h"

#include "plat/text.h"

#include <cwchar>

namespace {

constexpr std::size_t kMaxDateTimeChars = 19;

// Formats into a text of at most 19 characters.
template <class... Args> std::wstring formatShort(const wchar_t* fmt, Args... args)
{
    wchar_t buf[256];
    int n = std::swprintf(buf, sizeof buf / sizeof buf[0], fmt, args...);
    if (n < 0)
        buf[sizeof buf / sizeof buf[0] - 1] = L'\0';
    std::wstring s(buf);
    if (s.size() > kMaxDateTimeChars)
        s.resize(kMaxDateTimeChars);
    return s;
}

} // namespace

// Sets the default separators and application name.
LayoutEngine::LayoutEngine()
    : dateSeparator_(L"-"), timeSeparator_(L":"), appName_(L"QVR"), now_(&loggersys::localNow),
      thread_(&loggersys::currentThreadId)
{
}

// Replaces the time source; null restores the local clock.
void LayoutEngine::SetTimeSource(TimeSource source)
{
    now_ = source ? source : &loggersys::localNow;
}

// Replaces the thread-number source; null restores the real one.
void LayoutEngine::SetThreadSource(ThreadSource source)
{
    thread_ = source ? source : &loggersys::currentThreadId;
}

// The text of a level number.
std::wstring LayoutEngine::LevelText(int level)
{
    return loggersys::levelName(level);
}

// The value of one macro; an unknown name gives the macro text as written.
std::wstring LayoutEngine::MacroValue(const std::wstring& name)
{
    std::wstring n = plat::toUpperAscii(name);
    const wchar_t* ds = dateSeparator_.c_str();
    const wchar_t* ts = timeSeparator_.c_str();
    if (n == L"DDMMYYYY" || n == L"MMDDYYYY" || n == L"YYYYMMDD") {
        loggersys::LocalTime t = now_();
        if (n == L"DDMMYYYY")
            return formatShort(L"%02d%ls%02d%ls%04d", t.day, ds, t.month, ds, t.year);
        if (n == L"MMDDYYYY")
            return formatShort(L"%02d%ls%02d%ls%04d", t.month, ds, t.day, ds, t.year);
        return formatShort(L"%04d%ls%02d%ls%02d", t.year, ds, t.month, ds, t.day);
    }
    if (n == L"TIME12" || n == L"TIME12M") {
        loggersys::LocalTime t = now_();
        int hour = t.hour > 12 ? t.hour - 12 : t.hour;
        const wchar_t* half = t.hour >= 12 ? L"PM" : L"AM";
        if (n == L"TIME12")
            return formatShort(L"%02d%ls%02d%ls%02d %ls", hour, ts, t.minute, ts, t.second, half);
        return formatShort(L"%02d%ls%02d%ls%02d%ls%03d %ls", hour, ts, t.minute, ts, t.second, ts, t.millis,
                           half);
    }
    if (n == L"TIME24M") {
        loggersys::LocalTime t = now_();
        return formatShort(L"%02d%ls%02d%ls%02d%ls%03d", t.hour, ts, t.minute, ts, t.second, ts, t.millis);
    }
    if (n == L"COMP")
        return component_;
    if (n == L"LEVEL")
        return levelText_;
    if (n == L"MSG")
        return message_;
    if (n == L"APPNAME")
        return appName_;
    return L"^[" + name + L"]^";
}

// Expands the layout: literal text is copied, each ^[NAME]^ replaced by its value.
std::wstring LayoutEngine::Format(const std::wstring& layout, const std::wstring& message)
{
    message_ = message;
    std::wstring result;
    std::size_t open = layout.find(L"^[");
    result.append(layout, 0, open);
    while (open != std::wstring::npos) {
        std::size_t close = layout.find(L"]^", open + 2);
        if (close == std::wstring::npos) {
            result.append(layout, open, std::wstring::npos);
            break;
        }
        result += MacroValue(layout.substr(open + 2, close - open - 2));
        std::size_t next = layout.find(L"^[", close + 2);
        result.append(layout, close + 2, next == std::wstring::npos ? std::wstring::npos : next - close - 2);
        open = next;
    }
    return L"TID: " + std::to_wstring(thread_()) + L" " + result;
}
