#include "SummaryRecord.h"

#include "common/StringUtil.h"
#include "common/XmlText.h"

namespace QVR::DetailInfo {

// Defaults, then one attribute per column in the fixed order.
std::wstring SummaryRecord::ToXml(const std::function<std::wstring(const std::wstring&)>& translate) const
{
    SummaryRecord r = *this;
    for (std::wstring* f : {&r.name, &r.port, &r.model})
        if (f->empty())
            *f = L"Not Available";
    if (r.statusLevel.empty())
        r.statusLevel = L"Offline";
    if (StringUtil::EqualNoCase(r.statusLevel, L"Offline")) {
        r.status = L"Offline";
        r.alert = r.scanToPc = r.emailAlert = r.faxToPc = L"N/A";
    }
    for (std::wstring* f : {&r.alert, &r.scanToPc, &r.faxToPc, &r.emailAlert})
        if (f->empty())
            *f = L"N/A";
    auto attr = [](const wchar_t* name, const std::wstring& value) {
        return L" " + std::wstring(name) + L"=\"" + XmlText::EscapeAttribute(value) + L"\"";
    };
    return L"<device" + attr(L"model", r.model) + attr(L"port", r.port) + attr(L"statustype", r.statusLevel) +
           attr(L"status", translate(r.status)) + attr(L"alert", translate(r.alert)) +
           attr(L"emailalert", translate(r.emailAlert)) + attr(L"pcscan", translate(r.scanToPc)) +
           attr(L"rador", translate(r.faxToPc)) + attr(L"screenprint", r.screenPrint) + L" />";
}

} // namespace QVR::DetailInfo
