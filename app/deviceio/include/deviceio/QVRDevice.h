// One device attached by USB: open and close with usability and open-state bookkeeping, raw reads
// and writes, time-out profiles that follow the device's power-save state, the vendor information
// reads, and the framed document and settings exchanges.
#pragma once

#include "deviceio/IDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/SDevice.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QVR::DeviceIO {

class QVRDevice : public IDevice {
public:
    QVRDevice();
    ~QVRDevice() override;
    QVRDevice(const QVRDevice&) = delete;
    QVRDevice& operator=(const QVRDevice&) = delete;

    bool Initialize(const QVRUSBDevInfo& info) override;
    bool Open() override;
    bool Close() override;
    bool Read(void* buffer, std::uint32_t length, std::uint32_t& count) override;
    bool Write(const void* buffer, std::uint32_t length, std::uint32_t& count) override;
    int Reserved(int unused) override { return 0; }

    // Time-out profiles.
    enum class UsbProfile { Standard, Memory, Status, Capability };
    // Sets a profile on a framework device: awake values, or the sleeping ones while it sleeps.
    static void ApplyUsbTimeouts(VeltorFramework::Common::SDevice& device, UsbProfile profile);
    void SetUsbTimeouts();
    void SetMemoryUsbTimeouts();
    void SetStatusUsbTimeouts();
    void SetCapabilityUsbTimeouts();

    // Vendor information reads of the device information.
    bool ReadDeviceStatus(DeviceStatusBytes& status);
    bool ReadScanStatus(std::uint8_t status[8]);
    bool ReadFirmwareVersion(const std::wstring& identification, std::wstring& version);
    bool ReadScanDocument(std::wstring& document, bool toFile, const std::wstring& filePath);
    bool ReadStatusDocument(std::wstring& document, bool toFile, const std::wstring& filePath);
    bool ReadVendorFlag();

    // Framed exchanges.
    bool SetQVRXML(const std::wstring& document, std::uint32_t length, std::uint32_t delayMs);
    bool SetSolutionQVRXML(const std::wstring& document, std::uint32_t length, std::uint32_t delayMs);
    bool GetQVRXML(std::wstring& document, int& openFailed);
    bool GetSolutionQVRXML(std::wstring& document, int& openFailed);
    bool GetCapablity(std::wstring& document, int& openFailed);
    bool GetDeviceSettings(std::wstring& settings, int& openFailed);
    bool SetDeviceSettings(const std::wstring& settings, std::uint32_t length, std::uint32_t delayMs);
    bool RegisterUserForScan2PC(const std::wstring& request, std::wstring& reply);
    bool GetPrintImage(const std::wstring& filePath);
    HRESULT GetJobAccountingInfo(const char* userId, const char* password, const std::wstring& unused1,
                                 const std::wstring& unused2, std::uint32_t& status) override;
    // Copies six reply bytes, one per value.
    static void ExtractValCheckStruct(const std::uint8_t* source, std::uint32_t (&values)[6]);

    // The tray read of the detail view: paper, media, capacity and level per tray; false when a
    // tray read could not reach the device.
    bool GetTrayInformation(TrayMediaMap& trays, TrayCapacityMap& capacities, bool& supported,
                            const PaperSizeTable& table);

    // Job-accounting results of the last successful query: per key 0 to 7 (quota, count used), and
    // the two groups of six values.
    const std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>& JobAccountingTable() const
    {
        return jobAccountingTable_;
    }
    const std::uint32_t (&JobAccountingGroup1() const)[6] { return jobAccountingGroup1_; }
    const std::uint32_t (&JobAccountingGroup2() const)[6] { return jobAccountingGroup2_; }

    bool IsUsable() const { return usable_ != 0; }
    bool IsOpen() const { return open_ != 0; }
    // Whether the device could not be reached because another program or user holds it.
    bool IsInUseElsewhere() const { return inUse_; }

    // How often a close is tried, 500 ms apart, before Close gives up.
    static constexpr int kMaxCloseAttempts = 20;
    // The longest document, settings or registration reply a device may announce.
    static constexpr std::uint32_t kMaxDocumentLength = 16u * 1024 * 1024;
    // The longest picture and job-accounting reply bodies.
    static constexpr std::uint32_t kMaxPictureLength = 100000;
    static constexpr std::uint32_t kMaxJobAccountingBody = 9999;
    // The job-accounting reply body up to the end of the second group.
    static constexpr std::uint32_t kJobAccountingBody = 80;

private:
    // Writes every byte; false when the framework write fails or moves fewer.
    bool send(const std::vector<std::uint8_t>& bytes);
    // Reads exactly n bytes into a zeroed buffer; false when the read fails or fewer came.
    bool receive(std::vector<std::uint8_t>& buffer, std::uint32_t n);
    // Writes a frame on the open device, waits the delay, reads the reply of n bytes and closes;
    // false when the write or the read fails.
    bool sendAndReadReply(const std::vector<std::uint8_t>& frame, std::uint32_t delayMs,
                          std::vector<std::uint8_t>& reply, std::uint32_t n);
    // The document write of a selector.
    bool setDocument(std::uint8_t selector, const wchar_t* trace, const std::wstring& document,
                     std::uint32_t delayMs);
    // The document read of a selector: length, then data; optionally kept in the cache file.
    bool getDocument(std::uint8_t selector, const wchar_t* trace, std::wstring& document, int& openFailed,
                     bool utf8, bool cache);

    std::uint8_t usable_ = 0;
    VeltorFramework::Common::SDevice device_;
    QVRUSBDevInfo info_;
    std::uint32_t open_ = 0;
    bool inUse_ = false;
    std::uint32_t jobAccountingGroup1_[6] = {};
    std::uint32_t jobAccountingGroup2_[6] = {};
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> jobAccountingTable_;
};

} // namespace QVR::DeviceIO
