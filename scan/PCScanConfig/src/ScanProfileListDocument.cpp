#include "ScanProfileListDocument.h"

#include "ScanProfileMgr.h"

#include "common/StringUtil.h"
#include "common/XmlText.h"

#include <vector>

namespace PCScanConfig {

namespace {

// `<name Value="value"/>`, escaped.
std::wstring valueElement(const wchar_t* name, const std::wstring& value)
{
    return std::wstring(L"<") + name + L" Value=\"" + XmlText::EscapeAttribute(value) + L"\"/>";
}

} // namespace

// Every profile but "Default".
int CountUserProfiles(const ScanProfileMgr& mgr)
{
    int count = 0;
    for (const auto& p : mgr.Profiles())
        if (p->displayName != L"Default")
            ++count;
    return count;
}

// Items 1 to 8 of the document, no line breaks of their own.
std::wstring BuildScanProfileList(ScanProfileMgr& mgr, int index)
{
    const ScanProfileMgr::OptionListHold lists(mgr);
    const ScanDeviceCaps& caps = mgr.Caps();
    std::wstring doc = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings>";
    doc += L"<HTTPURL>" + valueElement(L"POST", caps.postUrl_) + valueElement(L"GET", caps.getUrl_) +
           L"</HTTPURL>";
    if (!caps.scanMethod_.empty())
        doc += valueElement(L"ScanMethod", caps.scanMethod_);
    if (!caps.transferDataType_.empty())
        doc += valueElement(L"TransferDataType", caps.transferDataType_);
    doc += valueElement(L"keshenocrsupport", mgr.GetKeshenOcrSupport());
    doc += caps.lcdPanel_ ? L"<UIType Value=\"LCD\"/>" : L" <UIType Value=\"NoneLCD\"/>";
    doc += mgr.GetApplicationListXml();
    doc += L"<profiles>";
    // The forms first, so that the document grows once.
    std::vector<std::wstring> forms;
    int position = 0;
    for (const auto& p : mgr.Profiles()) {
        if (p->displayName == L"Default")
            continue;
        if (index < 0 || position == index)
            forms.push_back(p->GetScanXml());
        ++position;
    }
    return StringUtil::Concatenate(std::move(doc), forms, L"</profiles></pcscansettings>");
}

} // namespace PCScanConfig
