#include "settings/PrintInfo.h"

#include "PageText.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "plat/clock.h"
#include "settings/DeviceSettingsMgr.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

// The print-information page's parameters.
PrintInfo::PrintInfo() : SettingsPage({L"PrintInfo", L"PrintInfo.xml", L"", L"PrintInfo", L"PrintInfo.xslt"})
{
}

// Load, save, default and the list presses.
const std::vector<SettingsPage::Event>& PrintInfo::Events() const
{
    static const std::vector<Event> events = {
        {L"PAGE_LOAD", &PrintInfo::OnPageLoad},
        {L"PAGE_SAVE", &PrintInfo::OnSave},
        {L"PAGE_DEFAULT", &PrintInfo::OnSave},
        {L"PRINT", static_cast<int (SettingsPage::*)(const wchar_t*, wchar_t*)>(&PrintInfo::OnPrintFontList)},
    };
    return events;
}

// The font lists, the information lists, the network information and the version; the accounting
// list stays only when the device supports it and has job accounting on.
bool PrintInfo::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"PrintInfo::SaveToXML");
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"PrintInfo.xslt\" "
                        L"type=\"text/xsl\"?><PrintInfo>";
    if (std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document)) {
        const DeviceData device = SelectedDevice();
        const std::string prefix = device.isqvrsupported != 0 ? "//QVRInfo/" : "//PrinterSettingsInfo/";
        for (const char* list : {"Emulation/PCL/PCL_FontList", "Emulation/PostScript/PostScript_FontList",
                                 "Emulation/EPSON/EPSON_FontList", "Emulation/KSC5843/KSC5843_FontList",
                                 "Emulation/KSSM/KSSM_FontList", "Emulation/KSC5895/KSC5895_FontList"})
            if (xmlNode* node = plat::xml::selectSingle(doc.get(), prefix + list))
                text += PageText::XmlOf(node);
        text += GroupChildren(doc.get(), plat::fromUtf8(prefix + "Information"));
        if (xmlNode* accounting =
                plat::xml::selectSingle(doc.get(), prefix + "Information/PrintAccountingList"))
            if (PageText::AttributeOf(accounting, "SUPPORTED") != "TRUE" ||
                device.devicecaps.jobaccounting == 0)
                text = PageText::ReplaceAll(text, PageText::XmlOf(accounting), L"");
        if (xmlNode* network = plat::xml::selectSingle(doc.get(), prefix + "Network/PrintNetworkInformation"))
            text += PageText::XmlOf(network);
        if (xmlNode* version = plat::xml::selectSingle(doc.get(), "//XMLVersion"))
            text += PageText::XmlOf(version);
    }
    return SavePageDocument(text + L"</PrintInfo>", pagePath_);
}

// The values as they are, sent through the settings frames of the selected USB device.
int PrintInfo::OnPageSave(const wchar_t* data, wchar_t*)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"PrintInfo::OnPageSave");
    const std::wstring document = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root>" +
                                  std::wstring(data != nullptr ? data : L"") + L"</root>";
    if (manager_ == nullptr)
        return 1;
    const DeviceData device = SelectedDevice();
    if (device.uniqueid < 1 || device.isusb != 1)
        return 0;
    return manager_->GetDevice(device).SetDeviceSettings(document,
                                                         static_cast<std::uint32_t>(document.size()), 0)
               ? 1
               : 0;
}

// Presses the element through the device's transport.
int PrintInfo::SendTestPrintCmd(const std::wstring& name)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"PrintInfo::SendTestPrintCmd");
    return PressOnSelectedDevice(name, kUsbPressPauseMs);
}

// "PRINT": the press, then the wait for the device to print; 0 at once when nothing was sent.
int PrintInfo::OnPrintFontList(const wchar_t* data, wchar_t*)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"PrintInfo::OnPrintFontList");
    if (SendTestPrintCmd(data != nullptr ? data : L"") == 0)
        return 0;
    plat::sleepMs(kPressWaitMs);
    return 1;
}

} // namespace QVR::DevSett
