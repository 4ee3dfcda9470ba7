#include "deviceio/PSUDataQuery.h"

#include "deviceio/DeviceManagerLibrary.h"

#include "uimanager/IUIManagerServices.h"

#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/hex.h"
#include "plat/named.h"
#include "plat/text.h"

#include <algorithm>
#include <fstream>
#include <mutex>

namespace QVR::DeviceIO {
namespace {

std::mutex g_dataLock;
PSUData g_data;

// A hexadecimal 16-bit number after the two prefix characters ("0x"); 0 when there is none.
std::uint16_t hexAfterPrefix(const std::string& text)
{
    std::string t = text.substr(0, 32);
    if (t.size() <= 2)
        return 0;
    unsigned long v = 0;
    for (char c : t.substr(2)) {
        const int digit = plat::hexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            break;
        v = ((v << 4) | static_cast<unsigned long>(digit)) & 0xFFFFFFFFul;
    }
    return static_cast<std::uint16_t>(v);
}

// A leading decimal number; 0 when there is none.
long numberOf(const std::string& text)
{
    try {
        return text.empty() ? 0 : std::stol(text);
    } catch (...) {
        return 0;
    }
}

} // namespace

// The settings file in the machine configuration folder.
std::filesystem::path PSUDataQuery::settingsFile()
{
    return plat::machineConfigDir() / "comrcp.ini";
}

// Reads "VID" and "PID" of [DEVICE] and "USB" and "TIMER" of [CONFIG].
PSUDataQuery::Settings PSUDataQuery::ReadSettings(const std::filesystem::path& file)
{
    Settings s;
    std::ifstream in(file);
    std::string line, section;
    while (std::getline(in, line)) {
        line = std::string(plat::trim(line));
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = plat::toLowerAscii(plat::trim(std::string_view(line).substr(1, line.size() - 2)));
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view all(line);
        std::string key = plat::toLowerAscii(plat::trim(all.substr(0, eq)));
        std::string value(plat::trim(all.substr(eq + 1)));
        if (section == "device" && key == "vid")
            s.vendorId = hexAfterPrefix(value);
        else if (section == "device" && key == "pid")
            s.productId = hexAfterPrefix(value);
        else if (section == "config" && key == "usb")
            s.usb = numberOf(value) != 0;
        else if (section == "config" && key == "timer")
            s.timer = numberOf(value) != 0;
    }
    return s;
}

// The record of the last query.
PSUData PSUDataQuery::LastData()
{
    std::lock_guard<std::mutex> l(g_dataLock);
    return g_data;
}

// Opens the device, sends the machine-information request, keeps bytes 10 to 31 of the reply.
bool PSUDataQuery::Run()
{
    static std::mutex loadLock;
    static DeviceManagerLibrary lib;
    static bool loaded = false;
    {
        plat::NamedMutex guard;
        guard.create(L"DevMonitor", true);
        {
            std::lock_guard<std::mutex> l(loadLock);
            if (!loaded)
                loaded = lib.load();
        }
        guard.release();
        if (!loaded) {
            IUIManagerServices::Instance()->ShowMessageBox(kLoadFailedText, 0, nullptr);
            return false;
        }
    }
    Settings s = ReadSettings(settingsFile());
    if (!lib.DeviceOpen(s.usb ? 0 : 2, 4, s.vendorId, s.productId, kModelName))
        return false;
    const std::uint8_t reset = 0x00;
    DWORD returned = 0;
    lib.GetDeviceIoControl(0x182014, &reset, 1, nullptr, 0, &returned);
    if (s.timer)
        lib.SetDeviceTimeout(1);

    const std::uint8_t request[9] = {0x1B, 0xA4, 0x00, 0x05, 0x50, 0xE0, 0x82, 0xC1, 0x41};
    DWORD written = 0;
    lib.DeviceWrite(request, sizeof request, &written);
    plat::sleepMs(1000);
    std::uint32_t replyLength = 0;
    if (written == sizeof request) {
        std::uint8_t reply[32] = {};
        DWORD got = 0;
        lib.DeviceRead(reply, sizeof reply, &got);
        if (got > 4)
            replyLength = (std::uint32_t(reply[2]) << 8) | reply[3];
        if (replyLength != 0) {
            // Bytes past what arrived stay zero.
            std::fill(reply + std::min<DWORD>(got, sizeof reply), reply + sizeof reply, 0);
            PSUData d;
            std::copy(reply + 10, reply + 19, d.bytes10to18);
            d.value19 = static_cast<std::uint16_t>((reply[19] << 8) | reply[20]);
            d.value21 = static_cast<std::uint16_t>((reply[21] << 8) | reply[22]);
            std::copy(reply + 23, reply + 32, d.bytes23to31);
            d.valid = true;
            std::lock_guard<std::mutex> l(g_dataLock);
            g_data = d;
        }
    }
    BOOL closed = lib.DeviceClose(4);
    return closed != 0 && static_cast<std::uint32_t>(closed) == replyLength + 4;
}

} // namespace QVR::DeviceIO
