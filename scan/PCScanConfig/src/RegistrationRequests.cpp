#include "RegistrationRequests.h"

#include "ScanToPCMonitor.h"

#include "common/XmlText.h"

namespace PCScanConfig {

// The attribute escapes and the apostrophe's.
std::wstring EscapeRequestValue(const std::wstring& value)
{
    std::wstring out;
    for (wchar_t c : XmlText::EscapeAttribute(value))
        out += c == L'\'' ? std::wstring(L"&apos;") : std::wstring(1, c);
    return out;
}

// The first entry of the key in the fax list.
std::wstring BuildFaxAgentRequest(const std::wstring& deviceKey)
{
    ActivationList list;
    ScanToPCMonitor::LoadFax2PC_RegistrationInfo(list);
    ActivationEntry entry;
    if (!ScanToPCMonitor::TakeActivationEntry(deviceKey, list, entry))
        return {};
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><F2PC_Regi UserID=\"" +
           EscapeRequestValue(entry.userId) + L"\" UniqueID=\"" + EscapeRequestValue(entry.uniqueId) +
           L"\" RegiType=\"ADD\"/></root>";
}

} // namespace PCScanConfig
