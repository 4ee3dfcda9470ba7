// A simulated device on a loopback address of the test's own. An address whose ports a program
// outside the address locks still holds is passed over for the next one.
#pragma once

#include "devsim/description.h"
#include "devsim/device.h"
#include "qvrtest/loopback.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace serverfixture {

struct AddressedDevice {
    // Starts the described device; `options` give everything but the address.
    AddressedDevice(const std::string& description, devsim::Options options)
    {
        for (int tries = 0; tries < 16; ++tries) {
            held.push_back(std::make_unique<qvrtest::LoopbackAddress>());
            options.ip = held.back()->ip();
            auto d = std::make_unique<devsim::Device>(devsim::parseDescription(description, "."), options);
            try {
                d->start();
            } catch (const std::runtime_error&) {
                continue;
            }
            dev = std::move(d);
            ip = options.ip;
            return;
        }
        throw std::runtime_error("no loopback address with free ports");
    }

    std::vector<std::unique_ptr<qvrtest::LoopbackAddress>> held; // the one in use is the last
    std::unique_ptr<devsim::Device> dev;
    std::string ip;
};

} // namespace serverfixture
