// The reply reader: status, headers the clients act on, challenges and the body ceiling.
#include "DeviceIO/HttpReply.h"

#include <gtest/gtest.h>

#include <string>

using QVR::DeviceIO::HttpReply;

TEST(HttpReply, DeviceAnnouncedLengthsAreCapped)
{
    HttpReply r(100);
    EXPECT_TRUE(r.OnHeaderLine("HTTP/1.1 302 Found\r\n"));
    EXPECT_TRUE(r.OnHeaderLine("location:  /next \r\n"));
    EXPECT_EQ(r.Status(), 302);
    EXPECT_EQ(r.Location(), "/next");
    EXPECT_FALSE(r.OnHeaderLine("Content-Length: 4294967295\r\n"));
    EXPECT_TRUE(r.TooLarge());

    r.Reset();
    EXPECT_TRUE(r.OnHeaderLine("HTTP/1.1 200 OK"));
    EXPECT_TRUE(r.OnHeaderLine("Content-Length: 99999999999999999999999"));
    EXPECT_EQ(r.AnnouncedLength(), -1);
    EXPECT_TRUE(r.OnBody(std::string(60, 'a').data(), 60));
    EXPECT_FALSE(r.OnBody(std::string(41, 'a').data(), 41));
    EXPECT_EQ(r.Body().size(), 60u);
    EXPECT_TRUE(r.TooLarge());
}

TEST(HttpReply, ChallengesNameTheirSchemesOnly)
{
    struct Case {
        const char* header;
        unsigned schemes;
    } cases[] = {
        {"WWW-Authenticate: Basic realm=\"QVR\"", HttpReply::kSchemeBasic},
        {"www-authenticate: Digest realm=\"a, Basic b\", qop=\"auth\", nonce=\"n\"",
         HttpReply::kSchemeDigest},
        {"WWW-Authenticate: Newauth realm=\"x\", basic=1, Digest realm=\"y\", nonce=\"z\"",
         HttpReply::kSchemeDigest},
        {"WWW-Authenticate: Basic realm=\"x\", Digest realm=\"y\"",
         HttpReply::kSchemeBasic | HttpReply::kSchemeDigest},
        {"WWW-Authenticate: Negotiate", 0},
        {"Authentication-Info: Basic realm=\"x\"", 0},
    };
    for (const Case& k : cases) {
        HttpReply r;
        EXPECT_TRUE(r.OnHeaderLine("HTTP/1.1 401 Unauthorized"));
        EXPECT_TRUE(r.OnHeaderLine(k.header));
        EXPECT_EQ(r.Challenges(), k.schemes) << k.header;
        EXPECT_TRUE(r.OnHeaderLine("HTTP/1.1 200 OK")); // a new status line forgets them
        EXPECT_EQ(r.Challenges(), 0u);
    }
}
