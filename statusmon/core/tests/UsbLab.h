// Simulated USB devices on port numbers of the platform's USB list, reached through the loopback
// backend.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devsim/device.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

// Simulated USB devices, each on its port number, reached through the loopback backend.
class UsbLab {
public:
    ~UsbLab() { unsetenv("QVR_USB_BACKEND"); }
    // Starts a device from the description's <usb> element; `number` is its port number, `folder`
    // the one its files are named from.
    devsim::Device& add(const std::string& usb, std::uint32_t number, const std::string& serial,
                        const std::filesystem::path& folder = ".")
    {
        addresses_.push_back(std::make_unique<qvrtest::LoopbackAddress>());
        devsim::Options o = devsim::Options::at(addresses_.back()->ip());
        o.httpPort = o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / ("dev" + serial + ".usb");
        const std::string xml =
            "<device model=\"m\"><usb serial=\"" + serial + "\" " + usb + "</usb></device>";
        devices_.push_back(std::make_unique<devsim::Device>(devsim::parseDescription(xml, folder), o));
        devices_.back()->start();
        plat::RegKey key;
        key.create(HKEY_LOCAL_MACHINE,
                   L"SOFTWARE\\QVR\\UsbPrinterPorts\\1A2B_3C4D_" + plat::fromUtf8(serial));
        key.setDword(L"Port Number", number);
        key.setString(L"Serial Number", plat::fromUtf8(serial));
        std::string list = "loopback:";
        for (const auto& d : devices_)
            list += d->usbSocket().string() + ";";
        setenv("QVR_USB_BACKEND", list.c_str(), 1);
        return *devices_.back();
    }

private:
    std::vector<std::unique_ptr<qvrtest::LoopbackAddress>> addresses_;
    std::vector<std::unique_ptr<devsim::Device>> devices_;
};
