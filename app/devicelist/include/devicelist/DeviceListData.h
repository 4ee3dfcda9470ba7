// One status pass over a list of entries: a probe per entry, and the entries split into those that
// answered and the others.
#pragma once

#include <memory>
#include <vector>

#include "devicelist/IDeviceInfo.h"
#include "devicelist/PrinterInfo.h"

class DeviceListData {
public:
    // No probes and empty lists.
    DeviceListData();
    // Drops the lists and every probe still held.
    ~DeviceListData();
    DeviceListData(const DeviceListData&) = delete;
    DeviceListData& operator=(const DeviceListData&) = delete;

private:
    std::vector<std::unique_ptr<IDeviceInfo>> activeProbes_;   // of the entries that answered
    std::vector<std::unique_ptr<IDeviceInfo>> inactiveProbes_; // of the entries with status 5
    std::vector<PrinterInfo> active_;                          // copies, in input order
    std::vector<PrinterInfo> inactive_;
};
