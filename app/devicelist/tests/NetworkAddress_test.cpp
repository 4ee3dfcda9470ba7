#include "devicelist/NetworkAddress.h"

#include <gtest/gtest.h>

// Only loopback names and numeric texts: nothing here may reach a name server.
TEST(ResolveHostAddress, NamesAndNumbersGiveDottedText)
{
    struct Case {
        const wchar_t* host;
        HRESULT result;
        const wchar_t* address; // what the out text holds afterwards
    } cases[] = {
        {L"localhost", S_OK, L"127.0.0.1"},
        {L"localhost\n", S_OK, L"127.0.0.1"}, // one trailing line feed is dropped
        {L"127.0.0.7", S_OK, L"127.0.0.7"},
        {L"127.1", S_OK, L"127.0.0.1"}, // the short forms dotted text allows
        {L"", E_FAIL, L"unchanged"},
        {L"1.2.3.4.5", E_FAIL, L"unchanged"},
        {L"300.1.1.1", E_FAIL, L"unchanged"},
        {L"\n", E_FAIL, L"unchanged"},
    };
    for (const Case& c : cases) {
        std::wstring out = L"unchanged";
        EXPECT_EQ(ResolveHostAddress(c.host, out), c.result) << c.host;
        EXPECT_EQ(out, c.address) << c.host;
    }
}
