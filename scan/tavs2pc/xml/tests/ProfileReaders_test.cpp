// The profile readers of both protocol classes over one fixture document.
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"

#include "S2pcFixtures.h"

#include <orvellog/orvellog.h>
#include <plat/text.h>
#include <plat/trace.h>
#include <qvrtest/fakeclock.h>

#include <gtest/gtest.h>

#include <functional>

using namespace SXMLProtocolHelper;

namespace {

template <typename T> class ProfileReaders : public ::testing::Test {
protected:
    // Loads the fixture into a fresh object.
    void SetUp() override
    {
        std::string text = s2pctest::Fixture("readers.xml");
        ASSERT_EQ(proto.SetSource(text), 1);
    }
    T proto;
};

using Classes = ::testing::Types<SScanXmlProtocol_LPixop, SScanXmlProtocol_Pixop>;
TYPED_TEST_SUITE(ProfileReaders, Classes);

TYPED_TEST(ProfileReaders, NumbersAndTexts)
{
    IScanXMLProtocol& p = this->proto;
    struct Case {
        int index;
        std::function<std::string(IScanXMLProtocol&, int)> read;
        const char* what;
        std::string expected;
    };
    auto num = [](int (IScanXMLProtocol::*f)(int)) {
        return [f](IScanXMLProtocol& p, int i) { return std::to_string((p.*f)(i)); };
    };
    auto text = [](std::string (IScanXMLProtocol::*f)(int)) {
        return [f](IScanXMLProtocol& p, int i) { return (p.*f)(i); };
    };
    auto wide = [](std::wstring (IScanXMLProtocol::*f)(int)) {
        return [f](IScanXMLProtocol& p, int i) { return plat::toUtf8((p.*f)(i)); };
    };
    const Case cases[] = {
        // An index past the last profile: every default.
        {99, num(&IScanXMLProtocol::getOCR), "getOCR", "0"},
        {99, num(&IScanXMLProtocol::getOCRLang), "getOCRLang", "1"},
        {99, num(&IScanXMLProtocol::getOCRFormat), "getOCRFormat", "48"},
        {99, num(&IScanXMLProtocol::getOCRDeleteSrc), "getOCRDeleteSrc", "0"},
        {99, num(&IScanXMLProtocol::getNotification), "getNotification", "0"},
        {99, num(&IScanXMLProtocol::getToEmail), "getToEmail", "0"},
        {99, num(&IScanXMLProtocol::getFileDeco), "getFileDeco", "0"},
        {99, wide(&IScanXMLProtocol::getSaveTo), "getSaveTo", "c:\\"},
        {99, wide(&IScanXMLProtocol::getFilePrefix), "getFilePrefix", "Scan"},
        {99, text(&IScanXMLProtocol::getApplication), "getApplication", "mspaint.exe"},
        {99, text(&IScanXMLProtocol::getAfterActionType), "getAfterActionType", "NONE"},
        {99, text(&IScanXMLProtocol::GetColorMode), "GetColorMode", ""},
        {99, text(&IScanXMLProtocol::getFileType), "getFileType", ""},
        // Profile 0 sets everything.
        {0, text(&IScanXMLProtocol::GetColorMode), "GetColorMode", "COLOR_GRAY"},
        {0, num(&IScanXMLProtocol::getOCR), "getOCR", "1"},
        {0, num(&IScanXMLProtocol::getOCRLang), "getOCRLang", "3"},
        {0, num(&IScanXMLProtocol::getOCRFormat), "ocrformat 12abc", "12"},
        {0, num(&IScanXMLProtocol::getOCRDeleteSrc), "getOCRDeleteSrc", "1"},
        {0, num(&IScanXMLProtocol::getNotification), "notify -3", "0"},
        {0, num(&IScanXMLProtocol::getToEmail), "getToEmail", "1"},
        {0, num(&IScanXMLProtocol::getFileDeco), "getFileDeco", "2"},
        {0, text(&IScanXMLProtocol::getFileType), "new form, second selected", "FORMAT_JPEG"},
        {0, wide(&IScanXMLProtocol::getFilePrefix), "getFilePrefix", "Büro"},
        {0, wide(&IScanXMLProtocol::getSaveTo), "saveto outside ASCII", "/home/ü/Scans"},
        {0, text(&IScanXMLProtocol::getApplication), "getApplication", "paint"},
        {0, text(&IScanXMLProtocol::getAfterActionType), "getAfterActionType", "application"},
        {0, text(&IScanXMLProtocol::getAppName), "application id in another case", "Paint"},
        // Profile 1: empty elements.
        {1, text(&IScanXMLProtocol::GetColorMode), "empty imagetype", "COLOR_TRUE"},
        {1, num(&IScanXMLProtocol::getOCRFormat), "empty ocrformat", "48"},
        {1, text(&IScanXMLProtocol::getFileType), "new form, none selected", ""},
        {1, text(&IScanXMLProtocol::getAppName), "unknown application", ""},
        // Profile 2: old forms, missing elements.
        {2, text(&IScanXMLProtocol::GetColorMode), "missing imagetype", ""},
        {2, text(&IScanXMLProtocol::getFileType), "old form", "FORMAT_PNG"},
        {2, text(&IScanXMLProtocol::getAppName), "upper-case id", "No location"},
        {3, text(&IScanXMLProtocol::getFileType), "empty format", "FORMAT_BMP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(p, c.index), c.expected) << c.what << " of profile " << c.index;
}

TYPED_TEST(ProfileReaders, Applications)
{
    IScanXMLProtocol& p = this->proto;
    std::string id = "paint";
    EXPECT_EQ(p.getAppExePath(id), "/usr/bin/päint");
    EXPECT_EQ(id, "PAINT");
    EXPECT_EQ(p.getAppExeParam(id), "--open [IMG::PATH]");
    id = "noloc";
    EXPECT_EQ(p.getAppExePath(id), "null");
    orvellog::LogCapture log;
    id = "nothing";
    EXPECT_EQ(p.getAppExePath(id), "");
    EXPECT_EQ(p.getAppExeParam(id), "[IMG::PATH]");
    EXPECT_TRUE(log.contains(" Could not NOTHING profiles node."));
}

TYPED_TEST(ProfileReaders, OutputNameAndNotificationTrace)
{
    s2pctest::UseUtc();
    qvrtest::ScopedFakeClock clock(7);
    TypeParam fresh;
    std::string text = s2pctest::Fixture("readers.xml");
    ASSERT_EQ(fresh.SetSource(text), 1);
    EXPECT_EQ(fresh.GetOutputFileName(2), L"Scan_20231114_221320007");
    EXPECT_EQ(fresh.GetOutputFileName(0), L"Büro_20231114_221320007");

    plat::TraceCapture debugger;
    orvellog::LogCapture log;
    fresh.getNotification(1);
    const std::string line = std::string(std::is_same_v<TypeParam, SScanXmlProtocol_LPixop>
                                             ? "SXMLProtocolHelper::SScanXmlProtocol_LPixop"
                                             : "SXMLProtocolHelper::SScanXmlProtocol_Pixop") +
                             "::getNotification : 0 (nProfileIndex=1)";
    EXPECT_TRUE(log.contains(line));
    EXPECT_TRUE(debugger.contains(line));
}

TEST(ProfileReadersLight, FileName)
{
    SScanXmlProtocol_LPixop light;
    std::string text = s2pctest::Fixture("readers.xml");
    ASSERT_EQ(light.SetSource(text), 1);
    EXPECT_EQ(light.getFileName(0), L"Doc7");
    EXPECT_EQ(light.getFileName(1), L"TESTFILENAME");
}

} // namespace
