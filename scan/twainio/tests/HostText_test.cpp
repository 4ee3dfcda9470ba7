// Host texts: which are IPv4 or IPv6 literals, and the address text each stands for.
#include "HostText.h"

#include <gtest/gtest.h>

TEST(HostText, LiteralsAndNames)
{
    struct Case {
        const char* text;
        bool v4, v6;
        const char* canonical; // the literal's standard form
    };
    const Case cases[] = {
        {"192.168.1.20", true, false, "192.168.1.20"},
        {"192.168.01.20", true, false, "192.168.1.20"}, // decimal, never octal
        {"192.168.09.20", true, false, "192.168.9.20"},
        {"010.0.0.1", true, false, "10.0.0.1"},
        {"192.168.1.20 \t", true, false, "192.168.1.20"},
        {"192.168.1.256", false, false, ""},
        {"0x7f.0.0.1", false, false, ""},
        {"192.168.1", false, false, ""},
        {"192.168.1.2.3", false, false, ""},
        {" 192.168.1.2", false, false, ""},
        {"fe80::1", false, true, "fe80::1"},
        {"FE80:0:0:0:0:0:0:1", false, true, "fe80::1"},
        {"::ffff:1.2.3.4", false, true, "::ffff:1.2.3.4"},
        {"::1", false, true, "::1"},
        {"::", false, true, "::"},
        {"1:2:3:4:5:6:7:8", false, true, "1:2:3:4:5:6:7:8"},
        {"00000001::", false, true, "1::"},
        {"fe80::1%lo", false, true, "fe80::1%lo"},
        {"1::2::3", false, false, ""},
        {":1::2", false, false, ""},
        {"1::2:", false, false, ""},
        {"10000::", false, false, ""},
        {"1:2:3:4:5:6:7:8:9", false, false, ""},
        {"1:2:3:4:5:6:7", false, false, ""},
        {"::ffff:1.2.3.04x", false, false, ""},
        {"scanner.example", false, false, ""},
        {"", false, false, ""},
    };
    for (const Case& c : cases) {
        std::string v4, v6;
        EXPECT_EQ(IsIPv4Literal(c.text, &v4), c.v4) << c.text;
        EXPECT_EQ(IsIPv6Literal(c.text, &v6), c.v6) << c.text;
        EXPECT_EQ(IsHostName(c.text), !c.v4 && !c.v6) << c.text;
        EXPECT_EQ(c.v4 ? v4 : c.v6 ? v6 : std::string(), c.canonical) << c.text;
    }
}
