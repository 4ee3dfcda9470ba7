#include "AlertSettingsXml.h"

#include "AlertHistoryView.h"
#include "AlertSettingsRecord.h"
#include "AlertXml.h"
#include "common/StringUtil.h"

namespace {

// "1" or "0".
std::wstring flag(bool on)
{
    return on ? L"1" : L"0";
}

// Every CURRENT attribute of the first element of the path gets the value; none is created.
void setCurrent(MsXmlWrapper& doc, const std::wstring& path, const std::wstring& value)
{
    xmlNode* node = AlertXml::Select(doc, path);
    if (node == nullptr)
        return;
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next)
        if (a->name != nullptr && std::string(reinterpret_cast<const char*>(a->name)) == "CURRENT")
            AlertXml::SetAttribute(node, L"CURRENT", value);
}

// "0" when the device is selected, taken from the spooler and its driver gives no alerts.
std::wstring driverAlert(const DeviceData& device)
{
    return device.uniqueid >= 1 && device.bisfromspooler != 0 && device.devicecaps.drv_alert != 1 ? L"0"
                                                                                                  : L"1";
}

// The devices whose history the filter shows.
AlertSettingsRecord::DeviceMap historyDevices(const AlertSettingsRecord& r)
{
    AlertSettingsRecord::DeviceMap devices;
    if (StringUtil::CompareNoCase(r.historyDeviceFilter, L"All") == 0) {
        for (const DeviceData& d : r.deviceList)
            devices[DeviceKey(d)] = d.fullmodelname;
    } else if (StringUtil::CompareNoCase(r.historyDeviceFilter, L"Selected Device") == 0) {
        devices[DeviceKey(r.selectedDevice)] = r.selectedDevice.fullmodelname;
    } else if (StringUtil::CompareNoCase(r.historyDeviceFilter, L"Current Active Devices") == 0) {
        for (const DeviceData& d : r.deviceList)
            if (d.status != 5)
                devices[DeviceKey(d)] = d.fullmodelname;
    }
    return devices;
}

} // namespace

// The template with every value of the record set by path.
std::wstring BuildAlertSettingsXml(AlertSettingsRecord& r, bool forSaving, const std::wstring& storedPassword)
{
    MsXmlWrapper doc(r.templateXml, false);
    if (r.templateXml.empty() || !doc.IsLoaded())
        return {};
    auto set = [&](const std::wstring& path, const std::wstring& value) {
        AlertXml::SetTextByPath(doc, L"/alertsettings/" + path, value);
    };
    set(L"devinfo/driveralert", driverAlert(r.selectedDevice));
    set(L"printeralert/howoften", r.howOften);
    AlertXml::SetAttribute(AlertXml::Select(doc, L"/alertsettings"), L"selected", r.selectedTab);
    set(L"printeralert/when/printing", flag(r.alertOnPrinting));
    set(L"printeralert/when/errorcancontinue", flag(r.alertOnWarning));
    set(L"printeralert/when/onerror/enabled", flag(r.alertOnError));
    set(L"printeralert/when/interval/predefined", std::to_wstring(r.printerIntervalChoice));
    const std::wstring c1 = r.printerIntervalChoice == 5 ? std::to_wstring(r.printerInterval) : L"1";
    set(L"printeralert/when/interval/custom", c1);
    setCurrent(doc, L"/alertsettings/printeralert/when/interval/customprinter", c1);
    set(L"emailalert/statussetup", flag(r.emailAlertEnabled));
    set(L"emailalert/interval/predefined", std::to_wstring(r.emailIntervalChoice));
    const std::wstring c2 = r.emailIntervalChoice == 6 ? std::to_wstring(r.emailIntervalMinutes / 60) : L"1";
    set(L"emailalert/interval/custom", c2);
    setCurrent(doc, L"/alertsettings/emailalert/interval/customemail", c2);
    set(L"emailalert/smtpconfig/server", r.smtpServer);
    set(L"emailalert/smtpconfig/smtpauthrequired", flag(r.smtpAuthRequired));
    set(L"emailalert/smtpconfig/userid", r.smtpUserId);
    set(L"emailalert/smtpconfig/password", forSaving ? storedPassword : r.smtpPassword);
    set(L"emailalert/smtpconfig/email1/id", r.email1Address);
    set(L"emailalert/smtpconfig/email1/enabled", flag(r.email1Enabled));
    set(L"emailalert/smtpconfig/email2/id", r.email2Address);
    set(L"emailalert/smtpconfig/email2/enabled", flag(r.email2Enabled));
    set(L"emailalert/content/title", r.emailTitle);
    set(L"emailalert/content/introduction", r.emailIntroduction);
    set(L"emailalert/content/conclusion", r.emailConclusion);
    set(L"emailalert/content/hostname", flag(r.includeHostName));
    set(L"emailalert/content/ipaddr", flag(r.includeIpAddress));
    set(L"emailalert/content/username", flag(r.includeUserName));
    set(L"alertlogsetting/enabled", flag(r.alertLogEnabled));
    set(L"alertlogsetting/filesize", r.alertLogFileSize);
    set(L"alertlogsetting/deletemethod", r.alertLogDeleteMethod);

    SetHistoryAttributes(doc, AlertXml::Select(doc, L"alertsettings/history"), r);

    r.previousDevices = r.currentDevices;
    r.currentDevices.clear();
    for (const DeviceData& d : r.deviceList)
        r.currentDevices[DeviceKey(d)] = d.fullmodelname;
    CollectRemovedDevices(r);

    const AlertSettingsRecord::DeviceMap devices = historyDevices(r);
    if (!forSaving && r.alertLogEnabled && !devices.empty())
        BuildHistorySection(doc, devices, r);
    return AlertXml::DocumentXml(doc);
}

// The attribute through the document's element.
void SetNodeAttribute(MsXmlWrapper* doc, xmlNode* element, const std::wstring& name,
                      const std::wstring& value)
{
    if (doc == nullptr || !doc->IsLoaded() || element == nullptr)
        return;
    AlertXml::SetAttribute(element, name, value);
}

// Port, host name or address.
std::wstring DeviceKey(const DeviceData& d)
{
    if (d.isusb != 0)
        return d.portname;
    return d.displayhostname != 0 ? d.hostname : d.ipaddress;
}

// The three attributes of the history element.
void SetHistoryAttributes(MsXmlWrapper& doc, xmlNode* history, const AlertSettingsRecord& r)
{
    SetNodeAttribute(&doc, history, L"logexist", HistoryLogExists() ? L"1" : L"0");
    const std::wstring type = StringUtil::CompareNoCase(r.historyTypeFilter, L"All") == 0      ? L"0"
                              : StringUtil::CompareNoCase(r.historyTypeFilter, L"Device") == 0 ? L"1"
                                                                                               : L"2";
    SetNodeAttribute(&doc, history, L"type", type);
    const std::wstring deviceType =
        StringUtil::CompareNoCase(r.historyDeviceFilter, L"All") == 0               ? L"0"
        : StringUtil::CompareNoCase(r.historyDeviceFilter, L"Selected Device") == 0 ? L"1"
                                                                                    : L"2";
    SetNodeAttribute(&doc, history, L"devicetype", deviceType);
}
