#include "LayoutEngine.h"

#include "plat/text.h"

#include <cstdint>

namespace {

constexpr std::size_t kMaxDateTimeChars = 19;

// Appends a sign when negative and the digits of the magnitude, padded with zeros to `width` in all.
void appendDigits(std::wstring& s, unsigned long long magnitude, bool negative, int width)
{
    wchar_t buf[24];
    wchar_t* end = buf + sizeof buf / sizeof buf[0];
    wchar_t* p = end;
    do {
        *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        s += L'-';
    const long pad = width - (end - p) - (negative ? 1 : 0);
    if (pad > 0)
        s.append(static_cast<std::size_t>(pad), L'0');
    s.append(p, end);
}

// Appends a number as "%0<width>d" writes it.
void appendNumber(std::wstring& s, int value, int width)
{
    const bool negative = value < 0;
    appendDigits(
        s, negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value),
        negative, width);
}

// A number and the width "%0<width>d" gives it.
struct Padded {
    int value;
    int width;
};

// Appends three numbers with the separator between them.
void appendThree(std::wstring& s, Padded a, Padded b, Padded c, const std::wstring& separator)
{
    appendNumber(s, a.value, a.width);
    s += separator;
    appendNumber(s, b.value, b.width);
    s += separator;
    appendNumber(s, c.value, c.width);
}

// The local time now from the clock in force; the calendar fields are worked out once a second per
// thread, the milliseconds every time.
loggersys::LocalTime localNow()
{
    struct Last {
        bool valid = false;
        std::int64_t second = 0;
        loggersys::LocalTime time;
    };
    thread_local Last last;
    const std::int64_t wall = plat::currentClock()->wallMs();
    const std::int64_t second = wall / 1000;
    if (!last.valid || last.second != second) {
        last.time = plat::localTime(wall);
        last.second = second;
        last.valid = true;
    }
    loggersys::LocalTime t = last.time;
    t.millis = static_cast<int>(wall % 1000);
    return t;
}

} // namespace

// Sets the default separators and application name.
LayoutEngine::LayoutEngine()
    : dateSeparator_(L"-"), timeSeparator_(L":"), appName_(L"QVR"), now_(&localNow),
      thread_(&loggersys::currentThreadId)
{
}

// Replaces the time source; null restores the local clock.
void LayoutEngine::SetTimeSource(TimeSource source)
{
    now_ = source ? source : &localNow;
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

// Literal text is kept as it is, each ^[NAME]^ becomes its field; an unknown name stays as written.
const std::vector<LayoutEngine::Piece>& LayoutEngine::Pieces(const std::wstring& layout)
{
    if (parsed_ && layout == parsedLayout_)
        return pieces_;
    static const std::pair<const wchar_t*, Field> kFields[] = {{L"DDMMYYYY", Field::DayMonthYear},
                                                               {L"MMDDYYYY", Field::MonthDayYear},
                                                               {L"YYYYMMDD", Field::YearMonthDay},
                                                               {L"TIME12", Field::Time12},
                                                               {L"TIME12M", Field::Time12Ms},
                                                               {L"TIME24M", Field::Time24Ms},
                                                               {L"COMP", Field::Comp},
                                                               {L"LEVEL", Field::Level},
                                                               {L"MSG", Field::Msg},
                                                               {L"APPNAME", Field::AppName}};
    pieces_.clear();
    auto text = [this](std::wstring t) {
        if (t.empty())
            return;
        if (!pieces_.empty() && pieces_.back().field == Field::Text)
            pieces_.back().text += t;
        else
            pieces_.push_back({Field::Text, std::move(t)});
    };
    auto macro = [&](const std::wstring& name) {
        const std::wstring upper = plat::toUpperAscii(name);
        for (const auto& [fieldName, field] : kFields)
            if (upper == fieldName) {
                pieces_.push_back({field, {}});
                return;
            }
        text(L"^[" + name + L"]^");
    };
    std::size_t open = layout.find(L"^[");
    text(layout.substr(0, open));
    while (open != std::wstring::npos) {
        std::size_t close = layout.find(L"]^", open + 2);
        if (close == std::wstring::npos) {
            text(layout.substr(open));
            break;
        }
        macro(layout.substr(open + 2, close - open - 2));
        std::size_t next = layout.find(L"^[", close + 2);
        text(layout.substr(close + 2, next == std::wstring::npos ? std::wstring::npos : next - close - 2));
        open = next;
    }
    parsedLayout_ = layout;
    parsed_ = true;
    return pieces_;
}

// Dates as DD-MM-YYYY, MM-DD-YYYY or YYYY-MM-DD, times as 12-hour (with AM or PM) or 24-hour clock,
// with the configured separators; a field is cut at 19 characters.
void LayoutEngine::AppendTimeField(std::wstring& line, Field field, const loggersys::LocalTime& t) const
{
    const std::size_t start = line.size();
    const std::wstring& ds = dateSeparator_;
    const std::wstring& ts = timeSeparator_;
    switch (field) {
    case Field::DayMonthYear:
        appendThree(line, {t.day, 2}, {t.month, 2}, {t.year, 4}, ds);
        break;
    case Field::MonthDayYear:
        appendThree(line, {t.month, 2}, {t.day, 2}, {t.year, 4}, ds);
        break;
    case Field::YearMonthDay:
        appendThree(line, {t.year, 4}, {t.month, 2}, {t.day, 2}, ds);
        break;
    case Field::Time12:
    case Field::Time12Ms:
        appendThree(line, {t.hour > 12 ? t.hour - 12 : t.hour, 2}, {t.minute, 2}, {t.second, 2}, ts);
        if (field == Field::Time12Ms) {
            line += ts;
            appendNumber(line, t.millis, 3);
        }
        line += t.hour >= 12 ? L" PM" : L" AM";
        break;
    case Field::Time24Ms:
        appendThree(line, {t.hour, 2}, {t.minute, 2}, {t.second, 2}, ts);
        line += ts;
        appendNumber(line, t.millis, 3);
        break;
    default:
        break;
    }
    if (line.size() - start > kMaxDateTimeChars)
        line.resize(start + kMaxDateTimeChars);
}

// "TID: <thread> " and the expanded layout; the clock is read once for the line.
void LayoutEngine::AppendLine(std::wstring& line, const std::wstring& layout, const std::wstring& message)
{
    line += L"TID: ";
    appendDigits(line, thread_(), false, 0);
    line += L' ';
    bool haveTime = false;
    loggersys::LocalTime t;
    for (const Piece& p : Pieces(layout)) {
        switch (p.field) {
        case Field::Text:
            line += p.text;
            break;
        case Field::Comp:
            line += component_;
            break;
        case Field::Level:
            line += levelText_;
            break;
        case Field::Msg:
            line += message;
            break;
        case Field::AppName:
            line += appName_;
            break;
        default:
            if (!haveTime) {
                t = now_();
                haveTime = true;
            }
            AppendTimeField(line, p.field, t);
            break;
        }
    }
}

// The line as a text of its own.
std::wstring LayoutEngine::Format(const std::wstring& layout, const std::wstring& message)
{
    std::wstring line;
    AppendLine(line, layout, message);
    return line;
}
