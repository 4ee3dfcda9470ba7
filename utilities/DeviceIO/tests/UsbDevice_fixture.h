// A simulated printer attached through the loopback USB backend on a socket of the test's own, as
// the spooler's port "USB001".
#pragma once

#include "DeviceIO/DEV_INFO.h"

#include "devsim/device.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace devio_test {

class UsbDevice : public ::testing::Test {
protected:
    ~UsbDevice() override { ::unsetenv("QVR_USB_BACKEND"); }

    // The description the device starts with; tests change it before start().
    devsim::Description description()
    {
        devsim::Description d;
        d.model = "QVR T100";
        d.usb.vendorId = 0x1A2B;
        d.usb.productId = 0x3C4D;
        d.usb.serial = "T100-1";
        d.usb.deviceId = "MFG:Calder;MDL:QVR T100;";
        return d;
    }
    // Starts the device and points the USB backend at it.
    void start(devsim::Description d)
    {
        devsim::Options o;
        o.ip = "127.0.0.1";
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
        device = std::make_unique<devsim::Device>(std::move(d), o);
        device->start();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    }
    // The record of the device on its port.
    static DEV_INFO record()
    {
        DEV_INFO d;
        d.modelName = L"Calder QX 10 Series";
        d.printerName = L"t100";
        d.portName = L"USB001";
        d.connectionType = 1;
        return d;
    }
    // The vendor requests the device took, as their 3 bytes.
    std::vector<std::string> vendorRequests() const
    {
        std::vector<std::string> out;
        for (const devsim::UsbRecord& r : device->records().usb())
            if (r.kind == devsim::UsbRecord::Kind::Vendor)
                out.push_back(r.data);
        return out;
    }
    // The bulk reads the device took.
    std::vector<devsim::UsbRecord> reads() const
    {
        std::vector<devsim::UsbRecord> out;
        for (const devsim::UsbRecord& r : device->records().usb())
            if (r.kind == devsim::UsbRecord::Kind::Read)
                out.push_back(r);
        return out;
    }

    std::unique_ptr<devsim::Device> device;
};

} // namespace devio_test
