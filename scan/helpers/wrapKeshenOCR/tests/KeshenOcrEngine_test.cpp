// The records the Keshen engine worker hands to the engine library, byte by byte.
#include "KeshenOcrEngine.h"

#include "qvrtest/fakeclock.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

#include <gtest/gtest.h>

#include <string>

TEST(KeshenEngine, TheRecordsHandedToTheEngine)
{
    qvrtest::ScopedFakeClock clock;
    KeshenOcrEngine engine;
    auto bytes = [](const auto& record) {
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    };
    struct Case {
        LONG format;
        char pdf;
    };
    for (const Case& c : {Case{KESHEN_FORMAT_PDF, 1}, Case{KESHEN_FORMAT_TEXT, 0}}) {
        ASSERT_EQ(engine.InitOCR(c.format, KESHEN_LANGUAGE_ENGLISH), S_OK);
        EXPECT_EQ(bytes(engine.outputFormat()).substr(0, 12),
                  std::string({static_cast<char>(c.format), 0, 0, 0, 0, 0, 0, c.pdf, 75, 0, 0, 0}));
        EXPECT_EQ(engine.SetJPEGCompression(40), S_OK);
        EXPECT_EQ(engine.outputFormat().jpegQuality, 40);
        EXPECT_EQ(bytes(engine.imageOptions()).substr(0, 7), std::string({1, 0, 1, 0, 0, 0, 0}));
        EXPECT_EQ(bytes(engine.processOptions()), std::string({6, 0, 0, 0}) + std::string(52, '\0'));
    }
}
