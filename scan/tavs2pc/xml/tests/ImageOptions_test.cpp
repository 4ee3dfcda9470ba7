// The Pixop class's image-option, quality and panel-type readers.
#include "SScanXmlProtocol_Pixop.h"

#include "S2pcFixtures.h"

#include <orvellog/orvellog.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <functional>

using SXMLProtocolHelper::SScanXmlProtocol_Pixop;

namespace {

TEST(ImageOptions, Table)
{
    SScanXmlProtocol_Pixop p;
    std::string text = s2pctest::Fixture("readers.xml");
    ASSERT_EQ(p.SetSource(text), 1);
    using P = SScanXmlProtocol_Pixop;
    auto num = [](int (P::*f)(int)) { return [f](P& p, int i) { return std::to_string((p.*f)(i)); }; };
    auto text_ = [](std::string (P::*f)(int)) { return [f](P& p, int i) { return (p.*f)(i); }; };
    auto wide = [](std::wstring (P::*f)(int)) {
        return [f](P& p, int i) { return plat::toUtf8((p.*f)(i)); };
    };
    auto color = [](P& p, int i) { return std::to_string(p.getWM_FontColor(i)); };
    auto shade = [](P& p, int i) { return std::to_string(p.getWM_AlphaChannel(i)); };
    struct Case {
        int index;
        std::function<std::string(P&, int)> read;
        const char* what;
        std::string expected;
    };
    const Case cases[] = {
        // An index past the last profile: no imagesetup, every default.
        {99, num(&P::getWM_Type), "getWM_Type", "0"},
        {99, num(&P::getWM_FontSize), "getWM_FontSize", "72"},
        {99, shade, "getWM_AlphaChannel", "1.000000"},
        {99, wide(&P::getWM_Text), "getWM_Text", "Draft"},
        {99, wide(&P::getWM_ImagePath), "getWM_ImagePath", "c:\\test.png"},
        {99, wide(&P::getWM_FontType), "getWM_FontType", "system"},
        {99, color, "getWM_FontColor", "0"},
        {99, num(&P::getBlankPageDetection), "getBlankPageDetection", "0"},
        {99, num(&P::getAR_Orientation), "getAR_Orientation", "0"},
        {99, num(&P::getBR_Level), "getBR_Level", "0"},
        {99, text_(&P::getColor), "getColor", "COLOR_TRUE"},
        {99, text_(&P::getResolution), "getResolution", "DPI_300"},
        {99, text_(&P::getScansize), "getScansize", "SIZE_A4"},
        {99, text_(&P::getDuplex), "getDuplex", "DUPLEX_OFF"},
        {99, num(&P::getQualityLevel), "getQualityLevel", "50"},
        {99, wide(&P::getJPEGquality), "getJPEGquality", "Normal"},
        // Profile 0.
        {0, num(&P::getBlankPageDetection), "getBlankPageDetection", "1"},
        {0, num(&P::getBPD_Type), "getBPD_Type", "2"},
        {0, num(&P::getWaterMark), "getWaterMark", "1"},
        {0, num(&P::getWM_Type), "image watermark", "1"},
        {0, wide(&P::getWM_Text), "getWM_Text", "Confidential"},
        {0, num(&P::getWM_FontSize), "getWM_FontSize", "36"},
        {0, shade, "shade 0.5", "0.500000"},
        {0, color, "colour -1", "4294967295"},
        {0, num(&P::getAutoRotation), "getAutoRotation", "1"},
        {0, num(&P::getAR_Orientation), "landscape", "2"},
        {0, num(&P::getDeskew), "getDeskew", "1"},
        {0, num(&P::getDescreen), "getDescreen", "1"},
        {0, num(&P::getBack_Removal), "getBack_Removal", "1"},
        {0, num(&P::getBR_Level), "amount -20", "-20"},
        {0, num(&P::getAutoExposure), "autoexposure -20", "0"},
        {0, text_(&P::getResolution), "getResolution", "DPI_600"},
        {0, text_(&P::getDuplex), "getDuplex", "DUPLEX_LONGEDGE"},
        {0, wide(&P::getJPEGquality), "quality 90", "Best"},
        {0, wide(&P::getPDFquality), "PDF entry without quality", "Normal"},
        // Profile 1.
        {1, num(&P::getWM_Type), "Text watermark", "1"},
        {1, color, "colour 255", "255"},
        {1, shade, "shade -2", "0.000000"},
        {1, num(&P::getAR_Orientation), "-1", "0"},
        {1, wide(&P::getJPEGquality), "quality 70", "Better"},
        // Profile 2.
        {2, num(&P::getWM_Type), "watermark type 0", "0"},
        {2, num(&P::getAR_Orientation), "Portrait", "1"},
        {2, num(&P::getQualityLevel), "quality 30", "50"},
        {2, wide(&P::getJPEGquality), "untyped format, quality 30", "Normal"},
        {3, num(&P::getAR_Orientation), "3", "3"},
        {4, wide(&P::getJPEGquality), "quality 80", "Normal"},
        {4, wide(&P::getPDFquality), "PDF quality 70", "Better"},
        {5, wide(&P::getJPEGquality), "untyped format, quality 70", "Better"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(p, c.index), c.expected) << c.what << " of profile " << c.index;

    EXPECT_EQ(p.getQualityString(0, "FORMAT_PDF"), "50");
    EXPECT_EQ(p.getQualityString(0, "FORMAT_TIFF"), "");
    EXPECT_EQ(p.getQualityString(0, "format_jpeg"), "");
}

TEST(ImageOptions, UIType)
{
    orvellog::LogCapture log;
    SScanXmlProtocol_Pixop withoutValue;
    std::string text = s2pctest::Fixture("readers.xml");
    ASSERT_EQ(withoutValue.SetSource(text), 1);
    EXPECT_EQ(withoutValue.GetUIType(), "");
    EXPECT_TRUE(log.contains(" UIType : "));

    log.clear();
    SScanXmlProtocol_Pixop without;
    text = s2pctest::ProfilesDoc(s2pctest::Profile("A"));
    ASSERT_EQ(without.SetSource(text), 1);
    EXPECT_EQ(without.GetUIType(), "");
    EXPECT_FALSE(log.contains("UIType"));

    SScanXmlProtocol_Pixop lcd("<pcscansettings><UIType Value=\"NoneLCD\"/></pcscansettings>");
    EXPECT_EQ(lcd.GetUIType(), "NoneLCD");
}

} // namespace
