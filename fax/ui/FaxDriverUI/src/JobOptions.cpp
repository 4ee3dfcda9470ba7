// Job options into the device mode's private part.
#include "faxdriverui/JobOptions.h"

#include <plat/text.h>

#include <string>
#include <string_view>
#include <vector>

namespace faxdrv {
namespace {

// A boolean option: true, false, or the default when missing or neither.
bool optionFlag(const char* value, bool fallback)
{
    if (!value)
        return fallback;
    const std::string v = plat::toLowerAscii(std::string(value));
    if (v == "true" || v == "yes" || v == "on" || v == "1")
        return true;
    if (v == "false" || v == "no" || v == "off" || v == "0")
        return false;
    return fallback;
}

// The number of a number option: a custom text's value, or the text itself; empty for none.
std::string optionNumber(const char* value)
{
    if (!value)
        return {};
    std::string_view v = value;
    if (v.substr(0, 7) == "Custom." || v.substr(0, 7) == "custom.")
        v.remove_prefix(7);
    if (v == "None" || v == "none")
        return {};
    const std::size_t first = v.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = v.find_last_not_of(" \t");
    return std::string(v.substr(first, last - first + 1));
}

} // namespace

void ReadJobOptions(int numOptions, cups_option_t* options, RORADOVURU& faxParam)
{
    InitFaxParam(faxParam);
    std::vector<std::wstring> numbers;
    for (int i = 1; i <= kMaxFaxNumberOptions; ++i) {
        const std::string name = "FaxNumber" + std::to_string(i);
        const std::string number = optionNumber(cupsGetOption(name.c_str(), numOptions, options));
        if (!number.empty())
            numbers.push_back(plat::fromUtf8(number));
    }
    SetPhoneList(faxParam, numbers);
    std::uint32_t flags = 0;
    if (optionFlag(cupsGetOption("FaxAskBeforeSend", numOptions, options), true))
        flags |= FAXPARAM_ASK_BEFORE_SEND;
    if (!optionFlag(cupsGetOption("FaxNotifyDelivery", numOptions, options), true))
        flags |= FAXPARAM_NO_DELIVERY_NOTIFY;
    faxParam.dwFlags = flags;
}

void ReadJobOptions(const char* optionsText, RORADOVURU& faxParam)
{
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(optionsText ? optionsText : "", 0, &options);
    ReadJobOptions(count, options, faxParam);
    cupsFreeOptions(count, options);
}

} // namespace faxdrv
