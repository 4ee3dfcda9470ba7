// The browser's address texts over the suite's look-ups, and the device list's icon.
#include "AddressText.h"

#include "qvrtest/qtapp.h"

#include <plat/resolve.h>

#include <gtest/gtest.h>

#include <netdb.h>

namespace {

using namespace devfinder;

TEST(DevFinderAddressText, AddressesAsTheListShowsThem)
{
    EXPECT_EQ(FormatIPv4Address(htonl(0x0A000007)), L"10.0.0.7");
    faxaddr::IPv6AddressRecord record{};
    record.address[15] = 1;
    EXPECT_EQ(FormatIPv6Address(record), L"::1");
    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "fax.example") {
            out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.7"));
            out.push_back(plat::ResolvedAddress::fromNumeric("2001:db8::7"));
            return 0;
        }
        return EAI_NONAME;
    });
    struct Case {
        const wchar_t* host;
        bool v6;
        HRESULT ok;
        const wchar_t* text;
    } cases[] = {
        {L"fax.example", false, S_OK, L"10.0.0.7"}, {L"fax.example", true, S_OK, L"2001:db8::7"},
        {L"192.168.1.9", false, S_OK, L"192.168.1.9"}, {L"0.0.0.0", false, E_FAIL, L""},
        {L"nowhere.example", false, E_FAIL, L""},    {L"nowhere.example", true, E_FAIL, L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"left over";
        const HRESULT hr = c.v6 ? ResolveHostIPv6Text(c.host, out) : ResolveHostIPv4Text(c.host, out);
        EXPECT_EQ(SUCCEEDED(hr), SUCCEEDED(c.ok)) << c.host;
        EXPECT_EQ(out, c.text) << c.host;
    }
    plat::setResolveTestHook({});
}

TEST(DevFinderAddressText, DeviceIconIsTheThemesNetworkPrinter)
{
    qvrtest::qtApp();
    // The theme of the machine may lack it: then no icon, as the list shows none.
    const bool themed = QIcon::hasThemeIcon("printer-network");
    EXPECT_EQ(DeviceListIcon().isNull(), !themed);
    if (themed) {
        EXPECT_EQ(DeviceListIcon().name(), "printer-network");
    }
}

} // namespace
