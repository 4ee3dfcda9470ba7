#include "settings/FaxSettings.h"

#include <QApplication>

#include "PageText.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "controls/Cconfirmation.h"
#include "details/DetailedInfo_NWCom.h"
#include "deviceio/UsbDateTime.h"
#include "plat/clock.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

namespace {

// Removes the code of every PassCode element below the node, so the device's pass code never
// reaches a page file.
void dropPassCodes(xmlNode* node)
{
    for (xmlNode* child : plat::xml::childElements(node)) {
        if (plat::xml::isElementNamed(child, "PassCode"))
            xmlUnsetProp(child, plat::xml::xs("CURRENT"));
        dropPassCodes(child);
    }
}

} // namespace

// The fax page's parameters.
FaxSettings::FaxSettings()
    : SettingsPage({L"FaxSettings", L"FaxSettings.xml", L"FaxSetting", L"FaxSetting", L"FaxSettings.xslt"})
{
}

// The fax page's eight events.
const std::vector<SettingsPage::Event>& FaxSettings::Events() const
{
    auto h = [](int (FaxSettings::*f)(const wchar_t*, wchar_t*)) {
        return static_cast<int (SettingsPage::*)(const wchar_t*, wchar_t*)>(f);
    };
    static const std::vector<Event> events = {
        {L"PAGE_LOAD", &FaxSettings::OnPageLoad},
        {L"PAGE_SAVE", &FaxSettings::OnSave},
        {L"PAGE_DEFAULT", &FaxSettings::OnSave},
        {L"PAGE_GETDEPENDENCY", &FaxSettings::OnGetDependency},
        {L"PAGE_RESOLVEDEPENDENCY", &FaxSettings::OnResolveDependency},
        {L"PAGE_GET_MACHINETIME", h(&FaxSettings::OnGetMachineTime)},
        {L"LOAD_PASSWORD", h(&FaxSettings::OnConfirmPassword)},
        {L"PRINT", h(&FaxSettings::OnPrintFontList)},
    };
    return events;
}

// A popup found below QVRInfo replaces the kept one and clears the pending code.
bool FaxSettings::SaveToXML(const std::wstring& document)
{
    if (std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document))
        if (xmlNode* popup = plat::xml::selectSingle(doc.get(), "//QVRInfo//PassCodePopup")) {
            passCodePopup_ = PageText::XmlOf(popup);
            passCodeEntered_ = false;
        }
    return SettingsPage::SaveToXML(document);
}

// The group's children without the device's pass code, then the time labels.
std::wstring FaxSettings::PageContent(xmlDoc* document, const std::wstring& groupPath) const
{
    xmlNode* group = plat::xml::selectSingle(document, plat::toUtf8(groupPath));
    if (group == nullptr)
        return L"";
    xmlNode* copy = xmlDocCopyNode(group, document, 1);
    std::wstring content;
    if (copy != nullptr) {
        dropPassCodes(copy);
        for (xmlNode* child = copy->children; child != nullptr; child = child->next)
            content += PageText::XmlOf(child);
        xmlFreeNode(copy);
    }
    return content + TimeLabels();
}

// With a new code pending, the values get it as the last PassCode child of PrinterSettingsInfo.
int FaxSettings::OnPageSave(const wchar_t* data, wchar_t* answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"FaxSettings::OnPageSave");
    std::wstring values = data != nullptr ? data : L"";
    if (passCodeEntered_) {
        plat::xml::ParseResult doc = PageText::Parse(values);
        if (xmlNode* info = doc ? plat::xml::selectSingle(doc.doc.get(), "//PrinterSettingsInfo") : nullptr) {
            xmlNode* code = plat::xml::appendElement(info, "PassCode");
            plat::xml::ParseResult popup = PageText::Parse(passCodePopup_);
            if (xmlNode* kept = popup ? plat::xml::selectSingle(popup.doc.get(), "//PassCode") : nullptr)
                plat::xml::setAttribute(code, "CURRENT", PageText::AttributeOf(kept, "CURRENT"));
            values = PageText::XmlOf(info);
        }
    }
    return SaveValues(manager_, SelectedDevice(), values.c_str(), answer);
}

// "LOAD_PASSWORD": the pass-code dialog; a new code is kept in the popup for the next save.
int FaxSettings::OnConfirmPassword(const wchar_t* data, wchar_t* answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"FaxSettings::OnConfirmPassword");
    Cconfirmation dialog(L"", passCodePopup_, data != nullptr ? data : L"", QApplication::activeWindow());
    const int ended = dialog.DoModal();
    bool ok = ended == Cconfirmation::kIdYes;
    if (ended == Cconfirmation::kIdOk) {
        // A code is kept only where the popup has a PassCode with a code to replace: otherwise the
        // next save would send an empty one.
        plat::xml::ParseResult popup = PageText::Parse(passCodePopup_);
        xmlNode* code = popup ? plat::xml::selectSingle(popup.doc.get(), "//PassCode") : nullptr;
        if (code != nullptr && xmlHasProp(code, plat::xml::xs("CURRENT")) != nullptr) {
            plat::xml::setAttribute(code, "CURRENT", plat::toUtf8(dialog.GetPassCode()));
            if (xmlNode* element = plat::xml::selectSingle(popup.doc.get(), "//PassCodePopup"))
                passCodePopup_ = PageText::XmlOf(element);
            passCodeEntered_ = true;
            ok = true;
        }
    }
    PageText::Put(answer, ok ? L"TRUE" : L"FALSE");
    return 1;
}

// "PAGE_GET_MACHINETIME": the network device's system date over SNMP, or the USB clock's CURRENT.
int FaxSettings::OnGetMachineTime(const wchar_t*, wchar_t* answer)
{
    const DeviceData device = SelectedDevice();
    if (device.isusb != 1) {
        QVR::DetailInfo::DetailedInfo_NWCom network;
        network.SetDeviceInfo(device);
        std::wstring date;
        if (!network.ReadDeviceSystemDate(date))
            date.clear();
        PageText::Put(answer, date);
        return 1;
    }
    std::wstring clock;
    if (ReadUsbDateTime(device, clock) != 1)
        return 1;
    plat::xml::ParseResult doc = PageText::Parse(clock);
    if (!doc)
        return 1;
    xmlNode* time = plat::xml::selectSingle(doc.doc.get(), "//QVRInfo/DateTime");
    PageText::Put(answer, plat::fromUtf8(PageText::AttributeOf(time, "CURRENT")));
    return 1;
}

// The clock document of the device, as UTF-8 read and made wide.
int FaxSettings::ReadUsbDateTime(const DeviceData& device, std::wstring& out)
{
    std::string body;
    if (!QVR::DeviceIO::UsbDateTime::Read(
            QVR::DeviceIO::QVRUSBDevInfo(device.vendorid, device.productid, device.modelname), body))
        return 0;
    out = plat::fromUtf8(body);
    return 1;
}

// Presses the element through the device's transport.
int FaxSettings::SendTestPrintCmd(const std::wstring& name)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"FaxSettings::SendTestPrintCmd");
    return PressOnSelectedDevice(name, kUsbPressPauseMs);
}

// "PRINT": the press, then the wait for the device to print; 0 at once when nothing was sent.
int FaxSettings::OnPrintFontList(const wchar_t* data, wchar_t*)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"FaxSettings::OnPrintFontList");
    if (SendTestPrintCmd(data != nullptr ? data : L"") == 0)
        return 0;
    plat::sleepMs(kPressWaitMs);
    return 1;
}

} // namespace QVR::DevSett
