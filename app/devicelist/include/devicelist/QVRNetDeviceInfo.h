// The network device probe: the status over SNMP and who the device is through the discovery.
#pragma once

#include <cstdint>
#include <string>

#include "devicelist/IDeviceInfo.h"
#include "devicelist/PrinterInfo.h"
#include "veltor/SNetDiscovery.h"

class QVRNetDeviceInfo : public IDeviceInfo {
public:
    // The extended device identifier object (text).
    static constexpr const wchar_t* kExtDeviceIdOid = L"1.3.6.1.4.1.236.11.5.11.53.33.4.1.2.1.1";

    // A probe on its own record.
    QVRNetDeviceInfo();
    // A probe on the caller's entry, which outlives the probe and is never freed by it.
    explicit QVRNetDeviceInfo(PrinterInfo* entry);
    ~QVRNetDeviceInfo() override;
    QVRNetDeviceInfo(const QVRNetDeviceInfo&) = delete;
    QVRNetDeviceInfo& operator=(const QVRNetDeviceInfo&) = delete;

    bool GetDeviceStatus(int* status, bool refresh) override;
    bool RefreshStatus(int* status, bool refresh) override;
    bool GetDeviceInfo(PrinterInfo* entry, std::int32_t* useEntry) override;
    int GetPrinterInfo(PrinterInfo* out) override;

    // The extended identifier; empty when the device did not answer.
    std::wstring getExtDeviceId();
    // Reads and decodes the status into the entry; true when an answer was decoded.
    bool getStatusFromDevice(PrinterInfo* entry);
    // One getStatusFromDevice attempt.
    bool GetStatusFromExtDevice(PrinterInfo* entry);

private:
    PrinterInfo* m_record;
    VeltorFramework::DiscoverySDK::SNetDiscovery m_discovery;
    std::int32_t m_queried = 0;
    std::int32_t m_found = 0;
    PrinterInfo m_ownRecord;
};
