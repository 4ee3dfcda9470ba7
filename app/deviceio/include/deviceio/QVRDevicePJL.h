// PJL resources of a USB device: the same operations as NetworkEmulation over the USB device of
// the record, with the USB time-out profiles, attempts and waits.
#pragma once

#include "deviceio/PjlOperations.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class DeviceData;
class UsbPjlLink;

class QVRDevicePJL : public PjlOperations {
public:
    QVRDevicePJL();
    ~QVRDevicePJL() override;

    // Opens the record's device for the inquiries that run on a device the caller opened
    // (GetPJLStatus, InquirePSFileSys, GetAvailableSize); false when it cannot be opened.
    bool Open(const DeviceData& device);
    bool Close();

    // Inquiries on the opened device.
    int GetPJLStatus();
    int InquirePSFileSys();
    std::uint64_t GetAvailableSize(int kind);

    // Enables macros; several go out on one open device.
    int EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);

private:
    // A device of the operation's own with the time-outs of `profile`, opened.
    std::unique_ptr<PjlLink> openLink(const DeviceData& device, Profile profile) override;
    int waitAfterRemoval(const DeviceData& device, int kind) override;
    int checkBeforeDownload(const DeviceData& device, std::uint64_t bytes, DownloadKind kind) override;

    std::unique_ptr<UsbPjlLink> opened_; // the device the caller opened
};
