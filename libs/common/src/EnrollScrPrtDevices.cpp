#include "common/EnrollScrPrtDevices.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/TavTaskManager.h"
#include "plat/trace.h"

namespace {

// A little-endian 32-bit number at the offset.
void put32(BYTE* p, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[offset + i] = static_cast<BYTE>(v >> (8 * i));
}

// At most 255 characters as zero-terminated UTF-16LE at the offset.
void putWide(BYTE* p, std::size_t offset, const std::wstring& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t c = static_cast<std::uint32_t>(text[i]) > 0xFFFF ? 0xFFFD : text[i];
        p[offset + 2 * i] = static_cast<BYTE>(c);
        p[offset + 2 * i + 1] = static_cast<BYTE>(c >> 8);
    }
}

// A GUID in its binary layout (three little-endian fields, then eight bytes).
void putGuid(BYTE* p, std::size_t offset, std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
             const std::uint8_t (&d4)[8])
{
    put32(p, offset, d1);
    p[offset + 4] = static_cast<BYTE>(d2);
    p[offset + 5] = static_cast<BYTE>(d2 >> 8);
    p[offset + 6] = static_cast<BYTE>(d3);
    p[offset + 7] = static_cast<BYTE>(d3 >> 8);
    std::memcpy(p + offset + 8, d4, 8);
}

} // namespace

// The monitor record: version, USB print monitor, 2000 ms polling, the names, the status request.
bool EnrollScrPrtDevices::FillTavUSBMonitor(BYTE* buffer, ULONG* size, const std::wstring& portName,
                                            const std::wstring& modelName)
{
    if (buffer == nullptr || size == nullptr || *size < kMonitorSize)
        return false;
    std::memset(buffer, 0, kMonitorSize);
    put32(buffer, 0, 0x10000);
    put32(buffer, 4, 0x20001);
    put32(buffer, 12, 2000);
    putWide(buffer, 40, modelName);
    putWide(buffer, 552, portName);
    put32(buffer, 1064, 0x0022003C);
    put32(buffer, 1068, 3);
    buffer[1072] = 0x23;
    buffer[1073] = 0x01;
    buffer[1074] = 0x00;
    put32(buffer, 1328, 8);
    buffer[1594] = m_autoPowerOff ? 1 : 0;
    buffer[1595] = m_screenPrint ? 3 : 0;
    *size = kMonitorSize;
    return true;
}

// The action record: the suite's product and the screen-print program's notification class.
bool EnrollScrPrtDevices::FillTavAction(BYTE* buffer, ULONG* size)
{
    if (buffer == nullptr || size == nullptr || *size < kActionSize)
        return false;
    std::memset(buffer, 0, kActionSize);
    put32(buffer, 0, 0x10000);
    put32(buffer, 4, 0x10000);
    putGuid(buffer, 12, 0xC4C3EE6C, 0xEC97, 0x4063, {0xA4, 0x1D, 0x45, 0xDC, 0xBB, 0xC6, 0xAD, 0x13});
    putGuid(buffer, 28, 0xC2998D82, 0x0650, 0x445E, {0x8D, 0xD5, 0x24, 0x88, 0x5C, 0x9B, 0xBD, 0xD3});
    *size = kActionSize;
    return true;
}

// Both records, then the server's task; its number only when it made one.
bool EnrollScrPrtDevices::CreateTask(const std::wstring& portName, const std::wstring& modelName,
                                     std::int32_t* taskId)
{
    plat::trace(L"EnrollScrPrtDevices::CreateTask " + portName);
    std::vector<BYTE> monitor(4096), action(2048);
    ULONG monitorSize = static_cast<ULONG>(monitor.size());
    ULONG actionSize = static_cast<ULONG>(action.size());
    const bool built = FillTavUSBMonitor(monitor.data(), &monitorSize, portName, modelName) &&
                       FillTavAction(action.data(), &actionSize);
    if (!built)
        return false;
    std::shared_ptr<ITavTaskManager> server;
    m_result = CreateTavTaskManager(server);
    if (m_result < 0 || !server)
        return built;
    ULONG id = 0;
    if (server->CreateTask(0, monitorSize, monitor.data(), actionSize, action.data(), &id) >= 0 && taskId)
        *taskId = static_cast<std::int32_t>(id);
    return built;
}
