// Fuzzes the saved device list reader and the address recognisers and validators: the input is
// the list text, and its first three lines are an address, a mask and a gateway.
#include "devicelist/DeviceList.h"
#include "devicelist/NetworkAddress.h"

#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path g_dir;

} // namespace

// A folder of the process's own. The data folder is a plain file there, so a list that does not
// parse cannot be kept and the run writes nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = qvrtest::fuzzFolder("devicelist_saved_fuzz");
    std::ofstream(g_dir / "data") << "not a folder";
    ::setenv("HOME", g_dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_dir / "data").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<PrinterInfo> list;
    int found = 0;
    DeviceList::ReadPrinterList(text, list, found);

    std::wstring lines[3];
    std::size_t start = 0;
    for (std::wstring& l : lines) {
        std::size_t end = text.find(L'\n', start);
        l = text.substr(std::min(start, text.size()),
                        end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? text.size() : end + 1;
    }
    std::wstring stripped = lines[0];
    StripZoneIndex(stripped);
    IsIPv6Text(lines[0]);
    IsValidIPv4Text(lines[0], true);
    int a = 0, b = 0, c = 0, d = 0;
    ParseIPv4Octets(lines[0], a, b, c, d);
    std::wstring message, result;
    ValidateIPAddress(lines[0], message);
    ValidateWifiIPAddress(lines[0], message);
    ValidatePrimaryDNS(lines[0], message);
    ValidateSecondaryDNS(lines[0], message);
    ValidateGateway(lines[2], message);
    ValidateSubnetMask(lines[1], message);
    GetNetworkAddress(lines[0], lines[1], result);
    GetBroadcastAddress(lines[1], lines[0], result);
    CheckAddressMaskCombination(lines[0], lines[1], message);
    CheckGatewaySegment(lines[0], lines[2], lines[1], message);
    bool ask = false;
    ValidateIPSettings(lines[0], lines[1], lines[2], message, ask);
    return 0;
}
