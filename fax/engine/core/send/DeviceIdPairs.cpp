// Splitting a device ID text into its pairs.
#include "DeviceIdPairs.h"

namespace {

// Without leading and trailing blanks (' ' only).
std::string_view TrimBlanks(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

// The pieces in order, the first value of each key kept.
DeviceIdPairs ParseDeviceIdPairs(std::string_view text)
{
    if (text.size() >= 3 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    DeviceIdPairs pairs;
    while (!text.empty()) {
        const std::size_t end = text.find(';');
        const std::string_view piece = TrimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (piece.empty())
            continue;
        const std::size_t colon = piece.find(':');
        const std::string_view key = TrimBlanks(piece.substr(0, colon));
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view() : TrimBlanks(piece.substr(colon + 1));
        if (!key.empty())
            pairs.emplace(std::string(key), std::string(value));
    }
    return pairs;
}

// The first key's value, else the other's.
std::string DeviceIdValue(const DeviceIdPairs& pairs, const char* key, const char* otherKey)
{
    for (const char* k : {key, otherKey})
        if (auto it = pairs.find(k); it != pairs.end() && !it->second.empty())
            return it->second;
    return {};
}
