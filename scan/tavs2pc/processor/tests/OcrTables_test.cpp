// The OCR code tables, the document's extension and the profile's colour mode.
#include "Format_converter.h"
#include "ProcessorFixtures.h"

#include <plat/text.h>

#include <gtest/gtest.h>

TEST(OcrTables, LanguageAndFormatCodesForBothEngines)
{
    struct Row {
        int profile, zelo, keshen;
    };
    // Languages: first and last rows, the two without a Keshen code, one the table lacks.
    for (const Row& r : {Row{1, 0, 6}, Row{26, 114, 0}, Row{31, 103, 0}, Row{37, 47, 3}, Row{57, 50, 2},
                         Row{171, 134, 27}, Row{13, 0, 0}, Row{0, 0, 0}}) {
        EXPECT_EQ(Format_converter::ZeloOCRLanguage(r.profile), r.zelo) << r.profile;
        EXPECT_EQ(Format_converter::KeshenLanguage(r.profile), r.keshen) << r.profile;
    }
    // Formats: the profile default 48 has no Keshen code; 27 and 89 only have an extension.
    for (const Row& r : {Row{14, 3, 4}, Row{30, 0, 1}, Row{45, 6, 8}, Row{47, 21, 3}, Row{48, 5, 0},
                         Row{54, 15, 2}, Row{27, 0, 0}, Row{89, 0, 0}}) {
        EXPECT_EQ(Format_converter::ZeloOCRFormat(r.profile), r.zelo) << r.profile;
        EXPECT_EQ(Format_converter::KeshenFormat(r.profile), r.keshen) << r.profile;
    }
}

TEST(OcrTables, DocumentExtensionsCoverMoreCodesThanTheTable)
{
    struct Row {
        int format;
        const wchar_t* ext;
    };
    for (const Row& r : {Row{14, L"txt"}, Row{27, L"txt"}, Row{48, L"txt"}, Row{28, L"rtf"}, Row{30, L"rtf"},
                         Row{34, L"html"}, Row{36, L"html"}, Row{43, L"doc"}, Row{157, L"doc"}, Row{47, L"csv"},
                         Row{89, L"csv"}, Row{53, L"pdf"}, Row{54, L"pdf"}, Row{302, L"xls"}, Row{999, L"txt"}})
        EXPECT_EQ(CS2PCScanProcessor::GetOCRFileExtension(r.format), r.ext) << r.format;
}

TEST(OcrTables, ColourModeOfTheImageType)
{
    struct Row {
        const char* type;
        int mode;
    };
    for (const Row& r : {Row{"COLOR_TRUE", 0}, Row{"COLOR_GRAY", 1}, Row{"COLOR_256", 2}, Row{"COLOR_MONO", 3},
                         Row{"COLOR_OTHER", 0}, Row{"", 0}}) {
        auto p = s2pctest::MakeProcessor({.saveTo = "/tmp", .imageType = r.type});
        EXPECT_EQ(p->GetColorMode(), r.mode) << r.type;
    }
}
