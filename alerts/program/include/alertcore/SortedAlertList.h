// The device list of the alert list page: the "sortedlist" element of AlertList.xml, one "device"
// element per device with its active alerts as "info" children. USB devices are keyed by display
// name and port, other devices by address. Edits of the file are serialised in the process.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "alertcore/AlertStatusItem.h"
#include "alertcore/DeviceStatusEntry.h"
#include "plat/types.h"
#include "plat/xml.h"

namespace Alert {

class SortedAlertList {
public:
    // The active status items of a device's key (its port or address), as the state control keeps them.
    using ActiveItems = std::function<std::vector<AlertStatusItem>(const std::wstring& key)>;

    // The page folder's AlertList.xml.
    explicit SortedAlertList(ActiveItems activeItems);
    // Another file (tests).
    SortedAlertList(std::filesystem::path file, ActiveItems activeItems);

    void Append(const DeviceStatusEntry& entry) { entries_.push_back(entry); }
    const std::vector<DeviceStatusEntry>& Entries() const { return entries_; }
    // The index of the entry's element in the list; -1 when absent or the file does not load.
    int FindDevice(const DeviceStatusEntry& entry);
    // Adds or rewrites the entry's element: 0.
    long AddOrUpdate(const DeviceStatusEntry& entry);
    // Deletes the entry's element and the first list entry of the same printer name.
    void Remove(const DeviceStatusEntry& entry);
    // AddOrUpdate for each listed entry with a full model name or a status text.
    void WriteAll();
    // Held by every edit of an alert list file in the process.
    static std::mutex& FileLock();
    // The page folder's AlertList.xml.
    static std::filesystem::path DefaultFile();
    // A list document as the page's template has it: its stylesheet, an empty device list and the
    // state control's element.
    static plat::xml::DocPtr NewDocument();
    // The file written from the template when it is missing (its folder made); false when it is
    // still not there. Called under FileLock.
    static bool EnsureFile(const std::filesystem::path& file);
    // The device's picture as the pages reach it ("file" and its full path); empty without one.
    static std::wstring GetImagePath(const DeviceStatusEntry& entry);

private:
    const std::filesystem::path file_;
    ActiveItems activeItems_;
    std::vector<DeviceStatusEntry> entries_;
};

} // namespace Alert
