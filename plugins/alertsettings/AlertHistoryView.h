// The alert history as the settings page shows it: whether any exists, the entries of the listed
// devices with their times in the user's locale, the purge of devices that left the device list,
// and the reset of the alert program's stored device states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "AlertSettingsRecord.h"
#include "common/MsXmlWrapper.h"

// Whether the history database exists and the library reports an alert in it.
bool HistoryLogExists();
// Devices gone from the list at two builds in a row: into removedDevices, their history purged.
void CollectRemovedDevices(AlertSettingsRecord& record);
// Deletes the history of every device in removedDevices, in key order.
void PurgeRemovedDeviceHistory(AlertSettingsRecord& record);
// Fills the page document's history element with the devices' entries.
void BuildHistorySection(MsXmlWrapper& doc, const AlertSettingsRecord::DeviceMap& devices,
                         AlertSettingsRecord& record);
// The entries of the devices' history documents for the page's history element, in the order
// added: each document's times formatted, its address padded and its texts localized.
class HistoryEntries {
public:
    // The entries of a page's document; their names go into its dictionary.
    explicit HistoryEntries(const MsXmlWrapper& page) : page_(page) {}

    // One device's document as the history library gives it; a text that does not load adds nothing.
    void Add(AlertSettingsRecord& record, const std::wstring& text);
    // The entries move into the element as its whole content, the element keeping its attributes
    // (the pointer then names the new element); false, the element untouched, when there are none.
    bool Fill(xmlNode*& element);

private:
    // A document that reads as its markup would keeps its parsed entries; any other its markup.
    struct Device {
        std::unique_ptr<MsXmlWrapper> doc;
        xmlNode* history = nullptr;
        std::wstring markup;
    };
    const MsXmlWrapper& page_;
    std::vector<Device> devices_;
};

// Appends one device's history document, times formatted, to the text; true.
bool GetDeviceAlertHistory(AlertSettingsRecord& record, const std::wstring& key, const std::wstring& model,
                           std::wstring& out);
// Every Log element's Timestamp formatted; a text that does not parse stays.
void FormatHistoryTimestamps(AlertSettingsRecord& record, std::wstring& text);
// "year:month:day:hour:minute:second" as the locale date and time; the raw text without a converter.
std::wstring FormatTimestamp(AlertSettingsRecord& record, const std::wstring& raw);
// formattedip on every Log element: the padded address, or the port or IPv6 text as it is.
void AddFormattedIp(MsXmlWrapper& doc);
// Each dot-separated piece padded to three digits, the dots dropped.
std::wstring PadIpAddress(const std::wstring& address);
// The markup of the element's children with Severity and Description localized.
std::wstring LocalizeHistoryEntries(AlertSettingsRecord& record, xmlNode* alertHistory);
// The alert program's alert list file.
std::wstring GetAlertListPath();
// Empties the alert list's sortedlist and DevStates elements; a file that does not load stays.
void ClearAlertListStates(const std::wstring& path);
