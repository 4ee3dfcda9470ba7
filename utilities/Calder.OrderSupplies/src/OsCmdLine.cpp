#include "ordersupply/OsCmdLine.h"

#include "common/StringUtil.h"

namespace OrderSupply {

namespace {

RequestedDevice g_requested;

// Every occurrence of the part removed.
std::wstring without(const std::wstring& text, const std::wstring& part)
{
    return StringUtil::ReplaceAll(text, part, L"");
}

} // namespace

// "m:" names the model (the maker word and "Series" taken out), "p:" the port; later ones win.
void OsCmdLine::ParseParam(const std::wstring& param, bool isFlag, bool isLast)
{
    (void)isFlag;
    (void)isLast;
    std::wstring text = param;
    if (text.find(L"m:") != std::wstring::npos) {
        for (const wchar_t* word : {L"m:", L"Veltor", L"VELTOR", L"Series", L"SERIES"})
            text = without(text, word);
        StringUtil::Trim(text, L' ');
        device_.model = text;
        device_.mode = L"Special";
    }
    if (text.find(L"p:") != std::wstring::npos) {
        device_.port = without(text, L"p:");
        device_.mode = L"Special";
    }
}

// The arguments in order, their switch character taken off.
void OsCmdLine::Parse(const std::vector<std::wstring>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::wstring a = arguments[i];
        const bool isFlag = !a.empty() && (a[0] == L'/' || a[0] == L'-');
        if (isFlag)
            a.erase(0, 1);
        ParseParam(a, isFlag, i + 1 == arguments.size());
    }
}

// The program's request.
const RequestedDevice& OsCmdLine::Requested()
{
    return g_requested;
}

// This request becomes the program's.
void OsCmdLine::Publish() const
{
    g_requested = device_;
}

} // namespace OrderSupply
