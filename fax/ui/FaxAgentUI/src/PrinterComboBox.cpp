// The send dialog's printer box.
#include "PrinterComboBox.h"

#include <faxagent/IFaxAgent.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/PrinterInfo.h>

namespace faxagentui {

CPrinterComboBoxEx::CPrinterComboBoxEx(QWidget* parent) : QComboBox(parent) {}

void CPrinterComboBoxEx::InitImageList()
{
    local_ = QIcon::fromTheme(QStringLiteral("printer"));
    network_ = QIcon::fromTheme(QStringLiteral("printer-network"), local_);
}

std::wstring CPrinterComboBoxEx::ItemText(const PrinterRecord& record, const std::wstring& pattern)
{
    if (record.serverName.empty())
        return record.name;
    // A connection's name is "\\server\printer": its own part tells two of one driver apart.
    std::wstring own = record.name;
    if (const std::size_t slash = own.find_last_of(L'\\'); slash != std::wstring::npos)
        own = own.substr(slash + 1);
    return faxloc::FormatText(pattern, own, record.serverName);
}

void CPrinterComboBoxEx::AddPrinter(const std::wstring& name)
{
    PrinterRecord record;
    faxutil::PRINTER_INFO_2W* info = nullptr;
    if (SUCCEEDED(faxutil::QueryPrinterInfo2(&info, name, faxutil::PRINTER_ACCESS_USE)) && info) {
        const auto text = [](const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); };
        record.attributes = info->Attributes;
        record.name = text(info->pPrinterName);
        record.driverName = text(info->pDriverName);
        record.portName = text(info->pPortName);
        std::wstring server = text(info->pServerName);
        for (int i = 0; i < 2 && !server.empty() && server[0] == L'\\'; ++i)
            server.erase(0, 1);
        record.serverName = server;
        record.canAdminister = (record.attributes & faxutil::PRINTER_ATTRIBUTE_NETWORK) != 0;
        faxutil::FreePrinterInfo(info);
    }
    // A printer the scheduler cannot tell about is still listed by its name.
    if (record.name.empty())
        record.name = name;
    records_.push_back(record);
    addItem(record.serverName.empty() ? local_ : network_, QString::fromStdWString(ItemText(record, pattern_)));
}

PrinterRecord CPrinterComboBoxEx::GetSelectedPrinter() const
{
    const int index = currentIndex();
    if (index < 0 || index >= count() || static_cast<std::size_t>(index) >= records_.size())
        return {};
    return records_[static_cast<std::size_t>(index)];
}

void CPrinterComboBoxEx::ClearPrinters()
{
    records_.clear();
    clear();
}

void CFaxPrinterComboBox::Fill(IFaxAgent* agent)
{
    if (agent == nullptr)
        return;
    ClearPrinters();
    IEnumString* names = nullptr;
    if (FAILED(agent->EnumFaxPrinterDrivers(&names)) || names == nullptr)
        return;
    for (;;) {
        wchar_t* name = nullptr;
        ULONG fetched = 0;
        const HRESULT hr = names->Next(1, &name, &fetched);
        if (name != nullptr && fetched != 0)
            AddPrinter(name);
        CoTaskMemFree(name);
        if (hr != S_OK)
            break;
    }
    names->Release();
}

} // namespace faxagentui
