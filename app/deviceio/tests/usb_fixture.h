// A simulated device on a socket of the test's own, reached through the loopback USB backend.
#pragma once

#include "devsim/description.h"
#include "devsim/device.h"
#include "devsim/frames.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace usbtest {

constexpr std::uint16_t kVendor = 0x1A2B;
constexpr std::uint16_t kProduct = 0x3C4D;

// The device's side of the USB session: started on a socket in the test's temporary home, with
// the USB backend of the process pointed at it while it lives.
class SimulatedUsb {
public:
    explicit SimulatedUsb(devsim::Description d)
    {
        devsim::Options o;
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
        dev_ = std::make_unique<devsim::Device>(std::move(d), o);
        dev_->start();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    }
    ~SimulatedUsb()
    {
        ::unsetenv("QVR_USB_BACKEND");
        dev_->stop();
    }
    devsim::Device& device() { return *dev_; }
    std::vector<devsim::UsbRecord> records() { return dev_->records().usb(); }
    // The records of one kind.
    std::vector<devsim::UsbRecord> records(devsim::UsbRecord::Kind kind)
    {
        std::vector<devsim::UsbRecord> out;
        for (auto& r : records())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    // The vendor requests sent, as their 3 request bytes.
    std::vector<std::string> vendorRequests()
    {
        std::vector<std::string> out;
        for (auto& r : records(devsim::UsbRecord::Kind::Vendor))
            out.push_back(r.data);
        return out;
    }
    void clear() { dev_->records().clear(); }

private:
    std::unique_ptr<devsim::Device> dev_;
};

// A description with the usual ids and identification text.
inline devsim::Description
description(const std::string& deviceId = "MFG:QVR;MDL:QVR T100;FWV:V1_2.34 build;")
{
    devsim::Description d;
    d.model = "QVR T100";
    d.usb.vendorId = kVendor;
    d.usb.productId = kProduct;
    d.usb.deviceId = deviceId;
    return d;
}

} // namespace usbtest
