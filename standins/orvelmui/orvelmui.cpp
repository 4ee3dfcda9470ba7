// A stand-in for the maker's multilingual UI library: UI languages from the locale settings, the
// maker's language codes, and dates and times formatted by strftime in the user's locale.
#include "orvelmui/orvelmui.h"

#include "plat/text.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <locale.h>
#include <string>

#define ORVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One language: its locale language (and territory, when it decides), identifier and code.
struct Language {
    const char* language;
    const char* territory; // empty: any territory
    unsigned short langId;
    const char* code;
};

// The code table; for one language the entries with a territory come first.
constexpr Language kLanguages[] = {
    {"en", "", 0x0409, "EN"},   {"ko", "", 0x0412, "KR"}, {"zh", "TW", 0x0404, "CT"},
    {"zh", "HK", 0x0404, "CT"}, {"zh", "", 0x0804, "CP"}, {"ar", "", 0x0401, "AB"},
    {"he", "", 0x040D, "HB"},   {"cs", "", 0x0405, "CZ"}, {"it", "", 0x0410, "IT"},
    {"da", "", 0x0406, "DN"},   {"nl", "", 0x0413, "DT"}, {"fi", "", 0x040B, "FI"},
    {"fr", "", 0x040C, "FN"},   {"de", "", 0x0407, "GR"}, {"el", "", 0x0408, "EL"},
    {"hu", "", 0x040E, "HU"},   {"ja", "", 0x0411, "JP"}, {"nb", "", 0x0414, "NR"},
    {"nn", "", 0x0414, "NR"},   {"no", "", 0x0414, "NR"}, {"pl", "", 0x0415, "PO"},
    {"pt", "BR", 0x0416, "BP"}, {"pt", "", 0x0816, "PT"}, {"ru", "", 0x0419, "RU"},
    {"es", "", 0x0C0A, "SP"},   {"sv", "", 0x041D, "SW"}, {"tr", "", 0x041F, "TK"},
};

constexpr unsigned short kEnglish = 0x0409;

// The identifier of a locale name such as "fr_FR.UTF-8@euro"; English for "C", "POSIX", an empty
// or an unknown name.
unsigned short langIdOfLocale(const std::string& name)
{
    const std::size_t cut = name.find_first_of(".@");
    const std::string base = name.substr(0, cut);
    const std::size_t bar = base.find('_');
    const std::string language = base.substr(0, bar);
    const std::string territory = bar == std::string::npos ? std::string() : base.substr(bar + 1);
    for (const Language& l : kLanguages)
        if (language == l.language && (*l.territory == '\0' || territory == l.territory))
            return l.langId;
    return kEnglish;
}

// The first of the variables that is set and not empty; empty when none is.
std::string firstSet(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (const char* v = std::getenv(n); v != nullptr && *v != '\0')
            return v;
    return {};
}

// LANG of the system's locale file (systemd's, else Debian's); empty when neither names one. The
// test build (ORVELMUI_LANGUAGES_FROM_ENV) takes it from ORVELMUI_TEST_SYSTEM_LANG instead.
std::string systemLang()
{
#ifdef ORVELMUI_LANGUAGES_FROM_ENV
    const char* lang = std::getenv("ORVELMUI_TEST_SYSTEM_LANG");
    return lang != nullptr ? lang : "";
#else
    for (const char* file : {"/etc/locale.conf", "/etc/default/locale"}) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("LANG=", 0) != 0)
                continue;
            std::string value = line.substr(5);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    }
    return {};
#endif
}

// Whether the numbers make a calendar date.
bool validDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day <= 28 || leap;
}

// Whether the numbers make a time of day.
bool validTime(int hour, int minute, int second)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

// The user's time locale from the environment, or the "C" locale when it is not installed.
class TimeLocale {
public:
    TimeLocale() : locale_(newlocale(LC_TIME_MASK, "", nullptr))
    {
        if (locale_ == nullptr)
            locale_ = newlocale(LC_TIME_MASK, "C", nullptr);
    }
    ~TimeLocale()
    {
        if (locale_ != nullptr)
            freelocale(locale_);
    }
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

// Formats the broken-down time into the buffer of kOrvelTextChars; 1 when it fit, else 0 and empty.
template <class Char> int format(const std::tm& tm, bool date, Char* out)
{
    if (out == nullptr)
        return 0;
    out[0] = 0;
    TimeLocale locale;
    if (locale.get() == nullptr)
        return 0;
    std::size_t n;
    if constexpr (sizeof(Char) == 1)
        n = strftime_l(out, kOrvelTextChars, date ? "%x" : "%X", &tm, locale.get());
    else
        n = wcsftime_l(out, kOrvelTextChars, date ? L"%x" : L"%X", &tm, locale.get());
    if (n == 0) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

// A date's broken-down time.
std::tm dateTm(int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return tm;
}

// A time's broken-down time.
std::tm timeTm(int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

// Empties the buffer and returns 0: numbers that name no date or time.
template <class Char> int refuse(Char* out)
{
    if (out != nullptr)
        out[0] = 0;
    return 0;
}

} // namespace

// The user's UI language; the test build takes an identifier from ORVELMUI_TEST_USER_LANGID first.
ORVEL_EXPORT unsigned short orvelGetUserDefaultUILanguage()
{
#ifdef ORVELMUI_LANGUAGES_FROM_ENV
    if (const char* id = std::getenv("ORVELMUI_TEST_USER_LANGID"); id != nullptr && *id != '\0')
        return static_cast<unsigned short>(std::strtoul(id, nullptr, 0));
#endif
    return langIdOfLocale(firstSet({"LC_ALL", "LC_MESSAGES", "LANG"}));
}

// The system's UI language.
ORVEL_EXPORT unsigned short orvelGetSystemDefaultUILanguage()
{
    return langIdOfLocale(systemLang());
}

#ifndef ORVELMUI_WITHOUT_LANGCODE
// The code of the identifier; the first entry of its primary language when the exact one is missing.
ORVEL_EXPORT const char* LangIDtoLangCode(unsigned short langId)
{
    for (const Language& l : kLanguages)
        if (l.langId == langId)
            return l.code;
    for (const Language& l : kLanguages)
        if ((l.langId & 0x3FF) == (langId & 0x3FF))
            return l.code;
    return nullptr;
}
#endif

// The date in the user's locale, as narrow text.
ORVEL_EXPORT int ConvertLocaleDate(int year, int month, int day, char* out)
{
    return validDate(year, month, day) ? format(dateTm(year, month, day), true, out) : refuse(out);
}

// The date in the user's locale, as wide text.
ORVEL_EXPORT int ConvertLocaleDateW(int year, int month, int day, wchar_t* out)
{
    return validDate(year, month, day) ? format(dateTm(year, month, day), true, out) : refuse(out);
}

// The date in the user's locale into the caller's buffer of that many characters.
ORVEL_EXPORT int OrvelconvertLocaleDateW(int year, int month, int day, int capacity, wchar_t* out)
{
    wchar_t text[kOrvelTextChars];
    if (out == nullptr || capacity <= 0 || !ConvertLocaleDateW(year, month, day, text))
        return 0;
    const std::size_t n = std::min<std::size_t>(std::wcslen(text), static_cast<std::size_t>(capacity) - 1);
    std::wmemcpy(out, text, n);
    out[n] = 0;
    return 1;
}

// The time in the user's locale, as narrow text.
ORVEL_EXPORT int ConvertLocaleTime(int hour, int minute, int second, char* out)
{
    return validTime(hour, minute, second) ? format(timeTm(hour, minute, second), false, out) : refuse(out);
}

// The time in the user's locale, as wide text.
ORVEL_EXPORT int ConvertLocaleTimeW(int hour, int minute, int second, wchar_t* out)
{
    return validTime(hour, minute, second) ? format(timeTm(hour, minute, second), false, out) : refuse(out);
}

// The user's preferred UI languages as ":"-separated codes such as "de-DE:en-US" (with flags 4 their
// identifiers in hexadecimal, "0407:0409"), from LANGUAGE (or the locale's language); the test build
// takes the list from ORVELMUI_TEST_PREFERRED_LANGS. Non-zero on
// success; the list is cut to the buffer.
ORVEL_EXPORT int GetOriginalPreferredUILanguagesListW(unsigned long flags, wchar_t* buffer,
                                                      unsigned long size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string list;
#ifdef ORVELMUI_LANGUAGES_FROM_ENV
    if (const char* v = std::getenv("ORVELMUI_TEST_PREFERRED_LANGS"); v != nullptr)
        list = v;
#else
    list = firstSet({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    std::string codes;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t colon = std::min(list.find(':', from), list.size());
        std::string one = list.substr(from, colon - from);
        one = one.substr(0, one.find_first_of(".@"));
        for (char& c : one)
            if (c == '_')
                c = '-';
        if (!one.empty() && one != "C" && one != "POSIX")
            codes += (codes.empty() ? "" : ":") + one;
        from = colon + 1;
    }
    list = codes;
#endif
    if (list.empty())
        return 0;
    // MUI_LANGUAGE_ID (4): the languages as hexadecimal identifiers.
    if (flags & 4) {
        std::string ids;
        std::size_t at = 0;
        while (at <= list.size()) {
            const std::size_t colon = std::min(list.find(':', at), list.size());
            std::string one = list.substr(at, colon - at);
            for (char& c : one)
                if (c == '-')
                    c = '_';
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", langIdOfLocale(one));
            if (!one.empty())
                ids += (ids.empty() ? "" : ":") + std::string(hex);
            at = colon + 1;
        }
        list = ids;
    }
    const std::wstring wide = plat::fromUtf8(list);
    const std::size_t n = std::min<std::size_t>(wide.size(), size - 1);
    std::wmemcpy(buffer, wide.data(), n);
    buffer[n] = L'\0';
    return 1;
}

#ifndef ORVELMUI_WITHOUT_LANGCODE
// The user's language file beside the caller, when it exists.
ORVEL_EXPORT int GetFullLangFileNameW(const wchar_t* folder, const wchar_t* baseName, wchar_t* out, int size)
{
    const char* code = LangIDtoLangCode(orvelGetUserDefaultUILanguage());
    if (folder == nullptr || baseName == nullptr || out == nullptr || size <= 0 || code == nullptr)
        return 0;
    std::wstring name(baseName);
    const std::size_t marker = name.find(L"$$");
    if (marker != std::wstring::npos)
        name.replace(marker, 2, std::wstring(code, code + std::strlen(code)));
    const std::wstring full = std::wstring(folder) + name;
    if (full.size() + 1 > static_cast<std::size_t>(size))
        return 0;
    if (!std::ifstream(plat::toUtf8(full)).good())
        return 0;
    std::wmemcpy(out, full.c_str(), full.size() + 1);
    return 1;
}
#endif

#ifndef ORVELMUI_WITHOUT_LANGCODE
// The user's language code and the name of its file beside the caller (whether or not it exists).
ORVEL_EXPORT int GetFullLangFileNameW2(const wchar_t* folder, const wchar_t* pattern, wchar_t* fullName,
                                       wchar_t* code)
{
    const char* langCode = LangIDtoLangCode(orvelGetUserDefaultUILanguage());
    if (folder == nullptr || pattern == nullptr || fullName == nullptr || code == nullptr ||
        langCode == nullptr)
        return 0;
    const std::wstring wideCode(langCode, langCode + std::strlen(langCode));
    std::wstring name(pattern);
    const std::size_t marker = name.find(L"$$");
    if (marker != std::wstring::npos)
        name.replace(marker, 2, wideCode);
    const std::wstring full = (std::wstring(folder) + name).substr(0, kOrvelPathChars - 1);
    std::wmemcpy(fullName, full.c_str(), full.size() + 1);
    std::wmemcpy(code, wideCode.c_str(), wideCode.size() + 1);
    return 1;
}
#endif
