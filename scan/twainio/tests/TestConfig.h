// The tests' data source side: an IOConfig describing a network or a local device, and a callback
// that keeps every chunk it is told of.
#pragma once

#include "twainio/DevicePort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace twainiotest {

class TestConfig final : public IOConfig {
public:
    std::string host; // empty: a local device
    unsigned short port = 0;
    int vendorId = 0, productId = 0, select = 0;
    std::string deviceName;

    static TestConfig network(std::string host, unsigned short port)
    {
        TestConfig c;
        c.host = std::move(host);
        c.port = port;
        return c;
    }
    static TestConfig local(int vendorId, int productId, std::string name = {}, int select = 0)
    {
        TestConfig c;
        c.vendorId = vendorId;
        c.productId = productId;
        c.deviceName = std::move(name);
        c.select = select;
        return c;
    }

    int Reserved1() override { return 0; }
    int GetProductID() override { return productId; }
    int GetVendorID() override { return vendorId; }
    int GetSelect() override { return select; }
    int Reserved5() override { return 0; }
    int GetDeviceName(char* buffer, unsigned long size) override { return copy(deviceName, buffer, size); }
    bool GetNetworkAddress(char* buffer, unsigned long size) override
    {
        if (buffer)
            copy(host, buffer, size);
        return !host.empty();
    }
    unsigned short GetNetworkPort() override { return port; }

private:
    static int copy(const std::string& text, char* buffer, unsigned long size)
    {
        if (!buffer || size == 0)
            return 0;
        const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
};

// Keeps the chunks Execute reports.
class ChunkLog final : public IOCallback {
public:
    std::vector<std::string> chunks;
    bool OnChunk(const void* data, unsigned long count) override
    {
        chunks.emplace_back(static_cast<const char*>(data), count);
        return true;
    }
};

} // namespace twainiotest

#include "qvrtest/home.h"

#include <filesystem>
#include <fstream>

namespace twainiotest {

// The test's Tolvane folder, made, with a Debug.ini of the given text (none when empty).
inline std::filesystem::path writeDebugIni(const std::string& text)
{
    const std::filesystem::path dir = qvrtest::currentHome().dataHome() / "Tolvane";
    std::filesystem::create_directories(dir);
    if (!text.empty())
        std::ofstream(dir / "Debug.ini") << text;
    return dir;
}

} // namespace twainiotest
