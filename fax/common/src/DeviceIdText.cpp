// The device id text's items.
#include "faxcommon/DeviceIdText.h"

#include "common/DeviceIdText.h"

namespace {

// Keys and values trimmed, one pair of quotes around the text off.
DeviceIdText::Options faxOptions()
{
    DeviceIdText::Options options;
    options.trim = true;
    options.unquote = true;
    return options;
}

} // namespace

std::map<std::string, std::string> SplitDeviceId(const std::string& text)
{
    std::map<std::string, std::string> items;
    for (const auto& field : DeviceIdText::Fields(text, faxOptions()))
        if (!field.key.empty())
            items.emplace(field.key, field.value);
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
