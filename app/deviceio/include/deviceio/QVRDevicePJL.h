// PJL resources of a USB device: the same operations as NetworkEmulation over the USB device of
// the record, with the USB time-out profiles, attempts and waits.
#pragma once

#include "deviceio/PjlText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DeviceData;
class UsbPjlLink;

class QVRDevicePJL {
public:
    QVRDevicePJL();
    ~QVRDevicePJL();

    // Opens the record's device for the inquiries that run on a device the caller opened
    // (GetPJLStatus, InquirePSFileSys, GetAvailableSize); false when it cannot be opened.
    bool Open(const DeviceData& device);
    bool Close();

    // Inquiries.
    int GetPJLStatus();
    int InquirePSFileSys();
    int CheckPSFontSystem(const DeviceData& device);
    int GetPSFontSysInfo(const DeviceData& device);
    std::uint64_t GetAvailableSize(int kind);
    int UpdateMemoryStatus(const DeviceData& device);
    static std::wstring InsertComma(std::uint64_t value);
    int WaitforDevice(const DeviceData& device);

    // Inventories.
    int GetFontInfo(const DeviceData& device);
    int GetMacroInfo(const DeviceData& device, std::uint16_t& enabledMacro);
    int LoadPSFontFromDevice(const DeviceData& device);
    int LoadPSFormsFromDevice(const DeviceData& device);

    // Removal and maintenance.
    int DeleteMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DeleteFont(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DeletePSFormFontFromDevice(const DeviceData& device, const std::set<std::wstring>& forms,
                                   const std::set<std::wstring>& fonts);
    int EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DisableMacro(const DeviceData& device);
    int FormatMemory(const DeviceData& device);
    int SendTestPrintCmd(const std::string& listName, const DeviceData& device);

    // The answers kept.
    std::vector<FONT_INFO> m_fontTable;
    int m_fontCount = 0;
    std::vector<std::uint16_t> m_macroTable;
    int m_macroCount = 0;
    std::vector<std::wstring> m_memoryStatus;
    int m_memoryType = 0;
    std::wstring m_resourceVolume;
    std::vector<_LIST_INFO> m_resourceList;

private:
    // Opens a device of its own for one operation, standard profile unless `profile` is false.
    std::unique_ptr<UsbPjlLink> open(const DeviceData& device, bool profile = true);
    int loadPsResources(const DeviceData& device, bool forms);
    // The waits after a removal; `kind` 0 macros, 1 one font, 2 several fonts, 3 PostScript.
    int waitAfterRemoval(const DeviceData& device, int kind);
    void endMultiJob(const DeviceData& device);

    std::unique_ptr<UsbPjlLink> opened_; // the device the caller opened
};
