// Port 9100 as a PJL connection.
#include "deviceio/PjlLink.h"

#include "common/DeviceData.h"
#include "deviceio/TCPClient.h"

namespace {

constexpr std::uint16_t kPjlPort = 9100;
constexpr std::uint32_t kTimeoutMs = 1000;
constexpr std::uint32_t kBlock = 1460;

class NetworkPjlLink final : public PjlLink {
public:
    explicit NetworkPjlLink(const DeviceData& device) : address_(device.ipaddress) {}
    ~NetworkPjlLink() override
    {
        if (open_)
            client_.Close();
    }

    bool Open() override
    {
        client_.Initialize(address_, kPjlPort);
        open_ = client_.Open() == 1;
        return open_;
    }
    bool Close() override
    {
        open_ = false;
        return client_.Close();
    }
    std::uint32_t Write(const void* buffer, std::uint32_t length) override
    {
        return client_.WriteData(buffer, length, kTimeoutMs);
    }
    std::uint32_t ReadOnce(void* buffer, std::uint32_t length) override
    {
        return client_.ReadData(buffer, length, kTimeoutMs);
    }
    std::uint32_t ReadFull(void* buffer, std::uint32_t length) override
    {
        return client_.ReadData(buffer, length, kTimeoutMs);
    }
    std::uint32_t BlockSize() const override { return kBlock; }
    bool IsUsb() const override { return false; }

private:
    std::wstring address_;
    TCPClient client_;
    bool open_ = false;
};

} // namespace

// A connection to port 9100 of the record's address.
std::unique_ptr<PjlLink> MakeNetworkPjlLink(const DeviceData& device)
{
    return std::make_unique<NetworkPjlLink>(device);
}
