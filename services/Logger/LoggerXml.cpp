#include "LoggerXml.h"

#include <climits>

namespace loggerxml {

// Reads "/kind/name"; a missing or empty text keeps the value.
bool readSetting(const MsXmlWrapper& doc, const char* kind, const char* name, std::wstring& value)
{
    std::wstring path = L"/";
    for (const char* p = kind; *p; ++p)
        path += static_cast<wchar_t>(*p);
    path += L"/";
    for (const char* p = name; *p; ++p)
        path += static_cast<wchar_t>(*p);
    std::wstring v;
    if (doc.SelectText(path, v) != 0 || v.empty())
        return false;
    value = v;
    return true;
}

// Reads an optional sign and the decimal digits that follow it, saturating at the int range.
int leadingNumber(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + (text[i] - L'0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

// Reads the line layout and the separators, handing the separators found to the engine.
void readLayout(const MsXmlWrapper& doc, const char* kind, std::wstring& layout, std::wstring& dateSeparator,
                std::wstring& timeSeparator, LayoutEngine& engine)
{
    readSetting(doc, kind, "format", layout);
    if (readSetting(doc, kind, "dateseparator", dateSeparator))
        engine.SetDateSeparator(dateSeparator);
    if (readSetting(doc, kind, "timeseparator", timeSeparator))
        engine.SetTimeSeparator(timeSeparator);
}

} // namespace loggerxml
