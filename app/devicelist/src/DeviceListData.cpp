// One status pass over a list of entries.
#include "devicelist/DeviceListData.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"

// No probes and empty lists.
DeviceListData::DeviceListData() = default;

// The probes go with their vectors.
DeviceListData::~DeviceListData() = default;

// At least one at a time.
void DeviceListData::SetMaxParallel(int count)
{
    maxParallel_ = std::max(count, 1);
}

// The status read; an answering entry without identity gets the full query too.
int DeviceListData::queryOne(IDeviceInfo& probe, PrinterInfo& entry, bool usb)
{
    int status = 5;
    if (entry.isinfoavailable == 1) {
        probe.RefreshStatus(&status, false);
        entry.status = static_cast<std::uint32_t>(status);
        return status;
    }
    probe.RefreshStatus(&status, false);
    if (status == 5)
        return status;
    std::int32_t useEntry = 0;
    if (usb) {
        probe.RefreshStatus(&status, true);
        probe.GetDeviceInfo(&entry, &useEntry);
        return status;
    }
    int second = 5;
    probe.RefreshStatus(&second, true);
    probe.GetDeviceInfo(&entry, &useEntry);
    if (second == 5) // answered the status, not found by the discovery
        entry.status = static_cast<std::uint32_t>(status);
    return status;
}

// Probes made in input order, devices asked by a bounded set of workers, lists split in input order.
void DeviceListData::InputPrinterList(std::vector<PrinterInfo>& entries, const std::function<bool()>& stop)
{
    const std::size_t count = entries.size();
    std::vector<std::unique_ptr<IDeviceInfo>> probes(count);
    std::vector<char> usb(count, 0);
    std::vector<int> local(count, 5);
    for (std::size_t i = 0; i < count; ++i) {
        usb[i] = entries[i].ipaddress.empty() ? 1 : 0;
        if (usb[i])
            probes[i] = std::make_unique<QVRUsbDeviceInfo>(&entries[i]);
        else
            probes[i] = std::make_unique<QVRNetDeviceInfo>(&entries[i]);
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    auto work = [&] {
        for (;;) {
            if (stopped.load())
                return;
            if (stop && stop()) {
                stopped = true;
                return;
            }
            const std::size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            local[i] = queryOne(*probes[i], entries[i], usb[i] != 0);
        }
    };
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(maxParallel_), count);
    if (workers <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w)
            pool.emplace_back(work);
        for (std::thread& t : pool)
            t.join();
    }
    // Entries a stop left unasked keep their own status.
    for (std::size_t i = next.load(); i < count; ++i)
        local[i] = static_cast<int>(entries[i].status);

    for (std::size_t i = 0; i < count; ++i) {
        PrinterInfo copy;
        probes[i]->GetPrinterInfo(&copy);
        if (local[i] != 5) {
            activeProbes_.push_back(std::move(probes[i]));
            active_.push_back(copy);
        } else {
            inactiveProbes_.push_back(std::move(probes[i]));
            inactive_.push_back(copy);
        }
    }
}

// A copy of the answering entries.
std::vector<PrinterInfo> DeviceListData::GetActiveList() const
{
    return active_;
}

// A copy of the other entries.
std::vector<PrinterInfo> DeviceListData::GetInactiveList() const
{
    return inactive_;
}

// Lists first, then the active probes, then the inactive ones.
void DeviceListData::ReleaseProbes()
{
    active_.clear();
    inactive_.clear();
    activeProbes_.clear();
    inactiveProbes_.clear();
}
