// Simulated devices on the loopback USB backend: each device its own socket, the backend pointed at
// all of them for the lab's life.
#pragma once

#include "device/SDevice.h"
#include "fax/SFaxSession.h"

#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {

class UsbLab {
public:
    // Starts one device per description (each first given to `prepare`, when set) and points
    // QVR_USB_BACKEND at their sockets, in order.
    explicit UsbLab(const std::vector<devsim::Description>& descriptions,
                    const std::function<void(devsim::Device&)>& prepare = {})
    {
        std::string list = "loopback:";
        for (std::size_t i = 0; i < descriptions.size(); ++i) {
            ips_.push_back(std::make_unique<qvrtest::LoopbackAddress>());
            devsim::Options o = devsim::Options::at(ips_.back()->ip());
            o.usbSocket = qvrtest::currentHome().tmp() / ("usb" + std::to_string(i) + ".sock");
            devices_.push_back(std::make_unique<devsim::Device>(descriptions[i], o));
            if (prepare)
                prepare(*devices_.back());
            devices_.back()->start();
            list += (i ? ";" : "") + o.usbSocket.string();
        }
        setenv("QVR_USB_BACKEND", list.c_str(), 1);
    }
    ~UsbLab() { unsetenv("QVR_USB_BACKEND"); }
    UsbLab(const UsbLab&) = delete;
    UsbLab& operator=(const UsbLab&) = delete;

    devsim::Device& device(std::size_t i) { return *devices_.at(i); }
    // The backend path of device i as the port list names it.
    std::wstring path(std::size_t i) const
    {
        return plat::fromUtf8("loopback:" + devices_.at(i)->usbSocket().string());
    }

private:
    std::vector<std::unique_ptr<qvrtest::LoopbackAddress>> ips_;
    std::vector<std::unique_ptr<devsim::Device>> devices_;
};

// A USB side with these ids, device ID (none: the identification fails) and strings.
inline devsim::Description usbDevice(std::uint16_t productId, const char* deviceId,
                                     const std::string& serial = {}, const std::string& product = {},
                                     const std::string& manufacturer = {})
{
    devsim::Description d;
    d.model = product;
    d.usb.productId = productId;
    if (deviceId)
        d.usb.deviceId = deviceId;
    d.usb.serial = serial;
    d.usb.productName = product;
    d.usb.manufacturer = manufacturer;
    return d;
}

// Bytes of a page, made from the seed.
inline std::string pageBytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(seed = seed * 1103515245u + 12345u);
    return s;
}

// Sends one job of plain pages over an open device to the simulated fax unit; the unit's records
// once the job's end reached it (at most 5 s). False in `ok` at the first step that failed.
inline devsim::FaxRecords sendFax(VeltorFramework::Common::SDevice& device, devsim::Device& sim,
                                  const std::vector<std::string>& pages, bool& ok)
{
    using namespace VeltorFramework::FaxSDK;
    SFaxSessionPtr session;
    createFaxSession(session, &device, nullptr);
    SFaxJobInfo job;
    job.pageCount = static_cast<std::uint16_t>(pages.size());
    job.pageHeight = 4;
    job.addressees.push_back({7, VeltorFramework::SWString(L"0123456789")});
    ok = session.checkConnection(job) == SUCCESS;
    for (std::size_t i = 0; ok && i < pages.size(); ++i)
        ok = session.sendDocument(static_cast<std::uint32_t>(pages[i].size()),
                                  reinterpret_cast<const std::uint8_t*>(pages[i].data())) == SUCCESS;
    ok = ok && session.endJob() == SUCCESS;
    for (int i = 0; ok && i < 1000 && sim.fax()->records().jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sim.fax()->records();
}

} // namespace fwtest
