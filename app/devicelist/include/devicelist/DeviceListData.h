// One status pass over a list of entries: a probe per entry, and the entries split into those that
// answered and the others. The devices are asked side by side, at most a bounded number at once;
// the lists keep the input order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "devicelist/IDeviceInfo.h"
#include "devicelist/PrinterInfo.h"

class DeviceListData {
public:
    // How many devices are asked at once by default.
    static constexpr int kDefaultParallel = 64;

    // No probes and empty lists.
    DeviceListData();
    // Drops the lists and every probe still held.
    ~DeviceListData();
    DeviceListData(const DeviceListData&) = delete;
    DeviceListData& operator=(const DeviceListData&) = delete;

    // Probes every entry (updated in place; they must outlive the probes) and fills both lists.
    // Once `stop` answers true no further device is asked; an entry not asked keeps its status.
    void InputPrinterList(std::vector<PrinterInfo>& entries, const std::function<bool()>& stop = {});
    // Copies of the answering entries and of the others, in input order.
    std::vector<PrinterInfo> GetActiveList() const;
    std::vector<PrinterInfo> GetInactiveList() const;
    // Empties both lists and deletes every probe.
    void ReleaseProbes();
    // At most this many devices asked at once (1: one after another).
    void SetMaxParallel(int count);

private:
    // Asks one entry's device; its local status (5 when it did not answer).
    static int queryOne(IDeviceInfo& probe, PrinterInfo& entry, bool usb);

    std::vector<std::unique_ptr<IDeviceInfo>> activeProbes_;   // of the entries that answered
    std::vector<std::unique_ptr<IDeviceInfo>> inactiveProbes_; // of the entries with status 5
    std::vector<PrinterInfo> active_;                          // copies, in input order
    std::vector<PrinterInfo> inactive_;
    int maxParallel_ = kDefaultParallel;
};
