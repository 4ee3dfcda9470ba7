#include "DetailsPrinterInfo.h"

#include "GuidepostLauncher.h"
#include "InfoDocument.h"
#include "devicelist/PrinterInfo.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

#include <cwchar>

namespace QVR::DetailInfo {

namespace {

constexpr std::size_t kResultChars = 260;

// The first result's text without double quotes.
std::wstring firstText(const DetailResults& results)
{
    return results.empty() ? std::wstring() : WithoutQuotes(results.begin()->second.getStrVal());
}

// The IP-configured method's number as its name.
std::wstring configuredMethod(const std::wstring& value)
{
    if (value == L"1")
        return L"STATIC";
    if (value == L"2")
        return L"BOOTP";
    if (value == L"4")
        return L"DHCP";
    return value;
}

} // namespace

// Registers as "PrinterInfo".
int DetailsPrinterInfo::InitGroup(ISubgrpMgr* manager)
{
    return InitGroupAs(manager, L"PrinterInfo");
}

// The group's two events.
int DetailsPrinterInfo::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                wchar_t* result)
{
    (void)szControlId;
    const std::wstring event = szEvent ? szEvent : L"";
    if (event == L"GROUP_LOAD")
        return OnGroupLoad(szData, result);
    if (event == L"STATUS_UPDATE")
        return OnSatusUpdate(szData, result);
    return 0;
}

// Fills the items of "PrinterInfo", saves, then the network tables.
int DetailsPrinterInfo::OnGroupLoad(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    {
        InfoDocument doc(m_document.path, m_document.root);
        for (xmlNode* item : InfoDocument::Children(doc.Section(L"PrinterInfo"))) {
            const std::wstring type = InfoDocument::Attr(item, "type");
            if (type == L"GROUP") {
                for (xmlNode* child : InfoDocument::Children(item)) {
                    const std::wstring command = InfoDocument::Attr(child, "cmd");
                    if (command.empty())
                        continue;
                    DetailResults results;
                    if (ExecuteCmd(command, results, &noAnswer)) {
                        std::wstring value = firstText(results);
                        if (value.empty() || value == L"Not Available")
                            value = Translated(L"Not Available");
                        InfoDocument::SetAttr(child, "value", value);
                    }
                    if (noAnswer) // the flag stays for the manager to read
                        return stopped();
                }
                continue;
            }
            if (type == L"button") {
                DeviceData selected;
                IUIManagerServices::Instance()->GetSelectedDevice(&selected);
                InfoDocument::SetAttr(
                    item, "value",
                    GuidepostLauncher().IsGuideAvailable(selected.fullmodelname) ? L"true" : L"false");
                continue;
            }
            std::string name;
            std::wstring command;
            if (!InfoDocument::AttrAt(item, 3, name, command) || command.empty())
                continue;
            if (plat::toLowerAscii(command) == L"printerinfo/serialnum") {
                if (m_device.isusb) {
                    InfoDocument::SetAttrAt(item, 1, m_device.serialnumber);
                    continue;
                }
                // What the device at the address answers (another device may answer there); the
                // saved serial number is filled in once, and shown only where the device has none.
                PrinterInfo entry = IUIManagerServices::Instance()->GetEmbeddedRecord();
                DetailResults results;
                const bool answered = ExecuteCmd(command, results, &noAnswer) && !results.empty();
                if (noAnswer)
                    return stopped();
                if (answered) {
                    InfoDocument::SetAttrAt(item, 1, firstText(results));
                    if (entry.serialnumber.empty()) {
                        entry.serialnumber = firstText(results);
                        IUIManagerServices::Instance()->UpdateDevice(entry);
                    }
                } else if (!entry.serialnumber.empty()) {
                    InfoDocument::SetAttrAt(item, 1, entry.serialnumber);
                }
            } else if (type == L"STATUS") {
                std::wstring message, level, extra;
                std::int32_t extraFlag = 1;
                GetDeviceStatus(message, level, extra, extraFlag, false, &noAnswer);
                if (noAnswer)
                    return stopped();
                InfoDocument::SetAttrAt(item, 1, level);
                InfoDocument::SetAttrAt(item, 0, message);
            } else {
                DetailResults results;
                if (ExecuteCmd(command, results, &noAnswer))
                    InfoDocument::SetAttrAt(item, 1, results.empty() ? L" " : firstText(results));
                if (noAnswer)
                    return stopped();
            }
        }
    }
    FillNwInfo(L"NetworkInfo", &noAnswer);
    if (noAnswer)
        return stopped();
    return 1;
}

// Decodes the status anew into every "STATUS" item.
int DetailsPrinterInfo::OnSatusUpdate(const wchar_t* data, wchar_t* result)
{
    (void)data;
    InfoDocument doc(m_document.path, m_document.root);
    for (xmlNode* item : InfoDocument::Children(doc.Section(L"PrinterInfo"))) {
        std::string name;
        std::wstring command;
        if (!InfoDocument::AttrAt(item, 3, name, command) || command.empty() ||
            InfoDocument::Attr(item, "type") != L"STATUS")
            continue;
        std::wstring message, level, extra;
        std::int32_t extraFlag = 1;
        int local = 0;
        GetDeviceStatus(message, level, extra, extraFlag, true, &local);
        InfoDocument::SetAttrAt(item, 1, level);
        InfoDocument::SetAttrAt(item, 0, message);
        CopyInto(result, kResultChars, L"true");
    }
    return 1;
}

// The status read now (refresh) or the source's stored bytes, decoded with the source's reader.
bool DetailsPrinterInfo::GetDeviceStatus(std::wstring& message, std::wstring& level, std::wstring& extra,
                                         std::int32_t& extraFlag, bool refresh, int* flag)
{
    std::uint8_t status[8] = {};
    bool have = false;
    if (refresh) {
        DetailResults results;
        if (ExecuteCmd(L"PrinterInfo/Status", results, flag) && !results.empty()) {
            const std::vector<std::uint8_t>& bytes = results.begin()->second.getByteVal();
            if (bytes.size() > 7) {
                std::copy(bytes.begin(), bytes.begin() + 8, status);
                have = true;
            }
        }
    } else if (m_device.isusb ? (m_usb && m_usb->GetStatusBytes(status, 8))
                              : (m_network && m_network->GetStatusBytes(status, 8))) {
        have = true;
    }
    QVR::DeviceIO::StatusMonitorInfoReader* reader = SourceReader(m_device);
    if (!reader)
        return false;
    std::int32_t hr =
        reader->DecodeStatus(have ? status : nullptr, have ? 8 : 0, level, message, extra, extraFlag);
    if (translateMessages)
        message = Translated(message, 2);
    return hr >= 0;
}

// The status for the summary.
bool DetailsPrinterInfo::GetStatusText(std::wstring& message, std::wstring& level)
{
    std::wstring extra;
    std::int32_t extraFlag = 0;
    int local = 0;
    return GetDeviceStatus(message, level, extra, extraFlag, true, &local);
}

// Each "TABLE_STAT" child: the value of its command, "N/A " when the command fails.
int DetailsPrinterInfo::FillNwInfo(const std::wstring& section, int* flag)
{
    InfoDocument doc(m_document.path, m_document.root);
    for (xmlNode* table : InfoDocument::Children(doc.Section(section))) {
        if (InfoDocument::Attr(table, "type") != L"TABLE_STAT")
            continue;
        const std::wstring prefix = InfoDocument::Attr(table, "cmd");
        for (xmlNode* child : InfoDocument::Children(table)) {
            const std::wstring command = prefix + InfoDocument::Attr(child, "cmd");
            if (command.empty())
                continue;
            DetailResults results;
            if (!ExecuteCmd(command, results, flag)) {
                InfoDocument::SetAttr(child, "value", L"N/A ");
                if (flag != nullptr && *flag != 0)
                    return 0; // the device does not answer: the rest would only wait
                continue;
            }
            std::wstring value = firstText(results);
            if (plat::toLowerAscii(command) == L"networkinfo/ipconfigured")
                value = configuredMethod(value);
            InfoDocument::SetAttr(child, "value", value);
        }
    }
    return 1;
}

} // namespace QVR::DetailInfo
