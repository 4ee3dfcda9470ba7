// UTF-8 decoded as it arrives in pieces.
#include "frame/Utf8Stream.h"

#include <gtest/gtest.h>

TEST(Utf8Stream, ACharacterSplitBetweenPiecesIsDecodedWhole)
{
    const std::string text = "a\xC3\xA9"
                             "b\xE2\x82\xAC"
                             "c\xF0\x9F\x98\x80";
    // Every cut of the text into two pieces gives the same characters.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        scanframe::Utf8Stream s;
        std::wstring out = s.decode(text.substr(0, cut));
        out += s.decode(text.substr(cut));
        EXPECT_EQ(out, L"a\u00E9b\u20ACc\U0001F600") << cut;
    }
    // Bytes that are no UTF-8 do not hold back what follows.
    scanframe::Utf8Stream s;
    EXPECT_EQ(s.decode("\xFFx"), L"\uFFFDx");
    EXPECT_EQ(s.decode("\xE2\x82"), L"");
    s.reset();
    EXPECT_EQ(s.decode("y"), L"y");
}
