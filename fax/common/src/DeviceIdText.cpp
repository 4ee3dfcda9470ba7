// The device id text's items.
#include "faxcommon/DeviceIdText.h"

namespace {

// The text without blanks at either end.
std::string Trim(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

std::map<std::string, std::string> SplitDeviceId(const std::string& text)
{
    std::string t = text;
    if (t.size() >= 3 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    std::map<std::string, std::string> items;
    std::size_t at = 0;
    while (at <= t.size()) {
        const std::size_t end = t.find(';', at);
        const std::string item = Trim(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (!item.empty()) {
            const std::size_t colon = item.find(':');
            const std::string key = Trim(item.substr(0, colon));
            const std::string value = colon == std::string::npos ? std::string() : Trim(item.substr(colon + 1));
            if (!key.empty())
                items.emplace(key, value);
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return items;
}

std::string DeviceIdModel(const std::string& text)
{
    const auto items = SplitDeviceId(text);
    auto it = items.find("MODEL");
    if (it == items.end())
        it = items.find("MDL");
    return it == items.end() ? std::string() : it->second;
}
