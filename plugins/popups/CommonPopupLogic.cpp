#include "CommonPopupLogic.h"

#include <cwctype>

#include "IConfig.h"
#include "Localization/MUIHelper.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/text.h"

namespace {

// A screen and its page under the data folder.
struct Screen {
    const wchar_t* name;
    const wchar_t* page;
};
constexpr Screen kScreens[] = {
    {L"qvrabout", L"/UIScripts/qvrabout.htm"},
    {L"AlertEmailPreview", L"/UIScripts/AlertEmailPreview.htm"},
    {L"emulationmemory", L"/UIScripts/MemoryDetails.xml"},
};

// The leading decimal digits of a part as a number; 0 when it starts with none.
int leadingNumber(const std::wstring& part)
{
    int n = 0;
    for (wchar_t c : part) {
        if (c < L'0' || c > L'9' || n > 99999)
            break;
        n = n * 10 + (c - L'0');
    }
    return n;
}

} // namespace

// No table of its own.
CommonPopupLogic::CommonPopupLogic() : PluginLogicClass(L"CommonPopupLogic") {}

// The screen's page; the memory details only while their file exists.
int CommonPopupLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    const std::wstring id = plat::toLowerAscii(std::wstring(szScreenId ? szScreenId : L""));
    for (const Screen& s : kScreens) {
        if (id != plat::toLowerAscii(std::wstring(s.name)))
            continue;
        const std::wstring path = FileUtil::GetAllUsersFolder() + s.page;
        if (id == L"emulationmemory" && !FileUtil::FileExists(path))
            return 0;
        return PluginFrame::CopyPagePath(page, path) ? 1 : 0;
    }
    return 0;
}

// Registers the three screens.
int CommonPopupLogic::initLogicClass(IUIManager* manager)
{
    if (AttachManager(manager))
        RegisterScreens({kScreens[0].name, kScreens[1].name, kScreens[2].name});
    return 1;
}

// Unregisters the three screens.
int CommonPopupLogic::unInitLogicClass()
{
    UnregisterScreens();
    return 1;
}

// The two questions of the about page by event name.
int CommonPopupLogic::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                              wchar_t* result)
{
    (void)szControlId;
    (void)szData;
    const std::wstring name = plat::toLowerAscii(std::wstring(szEvent ? szEvent : L""));
    PluginFrame::Guarded(L"CommonPopupLogic::OnEvent", [&] {
        if (name == L"getappversion")
            PluginFrame::CopyAnswer(result, AppVersion());
        else if (name == L"getkeshenocrsupport")
            PluginFrame::CopyAnswer(result, KeshenOcrSupport());
    });
    return 1;
}

// The date between the first "(" and the first ")" converted; the whole text when it cannot be.
std::wstring CommonPopupLogic::VersionWithLocalDate(const std::wstring& version)
{
    const std::size_t open = version.find(L'(');
    const std::size_t close = version.find(L')');
    if (open == std::wstring::npos || close == std::wstring::npos || close < open)
        return version;
    const std::wstring date = version.substr(open + 1, close - open - 1);
    int numbers[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int& n : numbers) {
        if (start > date.size())
            break;
        std::size_t dot = date.find(L'.', start);
        n = leadingNumber(date.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start));
        start = dot == std::wstring::npos ? date.size() + 1 : dot + 1;
    }
    if (numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0)
        return version;
    std::wstring converted;
    MUIHelper mui;
    if (!mui.ConvertDate(converted, numbers[0], numbers[1], numbers[2]) || converted.empty())
        return version;
    return version.substr(0, open) + L"(" + converted + L")";
}

// Read once from "UI"/"appdata"; the default when there is none.
std::wstring CommonPopupLogic::AppVersion()
{
    if (version_.empty()) {
        std::wstring read;
        if (ConfigText(L"UI", L"appdata", L"/appdata/version", read))
            version_ = VersionWithLocalDate(read);
        if (version_.empty())
            version_ = L"1.0.0.0";
    }
    return version_;
}

// The whole text of "pcscandata"/"keshenocrsupport" must be "1".
std::wstring CommonPopupLogic::KeshenOcrSupport()
{
    std::wstring text;
    return ConfigText(L"pcscandata", L"keshenocrsupport", L"/", text) && text == L"1" ? L"TRUE" : L"FALSE";
}

// The entry parsed and the text at the path taken.
bool CommonPopupLogic::ConfigText(const wchar_t* section, const wchar_t* key, const wchar_t* xpath,
                                  std::wstring& text)
{
    IConfig* config = m_uiManager ? m_uiManager->GetConfig() : nullptr;
    std::wstring entry;
    if (config == nullptr || config->GetConfigData(section, key, entry) != 0 || entry.empty())
        return false;
    MsXmlWrapper doc(entry, false);
    return doc.IsLoaded() && doc.SelectText(xpath, text) == 0;
}
