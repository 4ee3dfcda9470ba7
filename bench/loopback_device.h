// A simulated device on a loopback address 127.0.0.N that this process holds for its life through
// the tests' lock files, so that neither a test beside the benchmark nor another run of it meets it.
#pragma once

#include "devsim/device.h"
#include "qvrtest/loopback.h"

#include <list>
#include <memory>
#include <stdexcept>
#include <string>

namespace qvrbench {

// The device `make(ip)` gives, started on a held address; another address is taken when it cannot
// start there (a process that holds no lock may have bound it meanwhile).
template <class Make> std::unique_ptr<devsim::Device> deviceOnHeldAddress(Make make)
{
    static std::list<qvrtest::LoopbackAddress> held;
    for (int attempt = 0; attempt < 8; ++attempt) {
        qvrtest::LoopbackAddress& address = held.emplace_back();
        std::unique_ptr<devsim::Device> device = make(address.ip());
        try {
            device->start();
            return device;
        } catch (const std::runtime_error&) {
        }
    }
    throw std::runtime_error("no loopback address for the simulated device");
}

} // namespace qvrbench
