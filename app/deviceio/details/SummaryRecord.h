// One device's row of the summary while it is gathered.
#pragma once

#include <functional>
#include <string>

namespace QVR::DetailInfo {

struct SummaryRecord {
    std::wstring name, port, model, status, statusLevel;
    std::wstring alert = L"Disabled";
    std::wstring scanToPc, faxToPc, screenPrint;
    std::wstring emailAlert = L"Disabled";

    // The row as an empty "device" element, defaults filled and values escaped; `translate` gives
    // the display text of status, alert, e-mail alert, scan-to-PC and fax-to-PC values.
    std::wstring ToXml(const std::function<std::wstring(const std::wstring&)>& translate) const;
};

} // namespace QVR::DetailInfo
