// The current-user document as the main program reads it back.
#include "ScanToPCMonitor.h"

#include "workflows/ScanFaxRegistration.h"

#include <gtest/gtest.h>

TEST(LedDeviceDocument, MainProgramReadsTheUserAndPort)
{
    struct Case {
        const wchar_t* port;
        const wchar_t* user;
        bool usb;
    } cases[] = {{L"USB001", L"alice", true}, {L"10.0.0.5", L"o'neil & \"co\" <x>", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SaveLEDDeviceData(c.port, c.user, c.usb));
        std::wstring port = L"none", user = L"none";
        ScanFaxRegistration reader(nullptr);
        EXPECT_TRUE(reader.ReadLedDeviceUser(&port, &user));
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(user, c.user);
    }
}
