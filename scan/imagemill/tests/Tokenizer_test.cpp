// The script tokenizer over the edge cases of Lua's lexical rules that tell comments from code.
#include "CToken.h"

#include "plat/text.h"

#include <gtest/gtest.h>

using namespace imagemill;

namespace {

struct Piece {
    int kind;
    std::wstring text;
    bool operator==(const Piece&) const = default;
};

// Every token of a text, the end included.
std::vector<Piece> tokens(const std::wstring& text)
{
    std::vector<Piece> out;
    std::size_t position = 0;
    for (;;) {
        std::unique_ptr<CToken> t = NextToken(text, position);
        out.push_back({t->GetKind(), t->Text()});
        if (t->GetKind() == TokenEnd)
            return out;
    }
}

// The body of the block comment a text begins with.
std::wstring bodyOf(const std::wstring& text)
{
    std::size_t position = 0;
    std::unique_ptr<CToken> t = NextToken(text, position);
    EXPECT_EQ(t->GetKind(), TokenBlockComment) << plat::toUtf8(text);
    auto* block = dynamic_cast<CTokenEx<TokenBlockComment>*>(t.get());
    return block ? block->Body() : L"?";
}

} // namespace

TEST(Tokenizer, KindsAndTheTextsTheyCover)
{
    struct Case {
        std::wstring text;
        std::vector<Piece> pieces;
    } cases[] = {
        {L"", {{0, L""}}},
        {L"x = 1 -- note\n",
         {{10, L"x"},
          {2, L" "},
          {10, L"="},
          {2, L" "},
          {10, L"1"},
          {2, L" "},
          {3, L"-- note"},
          {1, L"\n"},
          {0, L""}}},
        {L"--[[ a\nb ]]", {{4, L"--[[ a\nb ]]"}, {0, L""}}},
        {L"print('a -- b')", {{10, L"print("}, {5, L"'a -- b'"}, {10, L")"}, {0, L""}}},
        {L"'it\\'s' x", {{5, L"'it\\'s'"}, {2, L" "}, {10, L"x"}, {0, L""}}},
        {L"'open\nx", {{5, L"'open"}, {1, L"\n"}, {10, L"x"}, {0, L""}}},
        {L"[[long]]b", {{6, L"[[long]]"}, {10, L"b"}, {0, L""}}},
        {L"[==[ no end ]]", {{6, L"[==[ no end ]]"}, {0, L""}}},
        {L"--[a", {{10, L"--[a"}, {0, L""}}},
        {L"x--", {{10, L"x--"}, {0, L""}}},
        {L"x--a", {{10, L"x--a"}, {0, L""}}},
        {L"[==========[x]==========]", {{10, L"[==========[x]==========]"}, {0, L""}}},
        {L"\r\n\r\n\t \tz", {{1, L"\r\n\r\n"}, {2, L"\t \t"}, {10, L"z"}, {0, L""}}},
        // A quotation mark among the last two characters opens no string.
        {L"a'", {{10, L"a'"}, {0, L""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text), c.pieces) << plat::toUtf8(c.text);
}

TEST(Tokenizer, BlockCommentBodies)
{
    EXPECT_EQ(bodyOf(L"--[[ a\nb ]]"), L" a\nb ");
    EXPECT_EQ(bodyOf(L"--[==[ a\nb ]==]"), L" a\nb ");
    // Unterminated: the last characters are cut all the same.
    EXPECT_EQ(bodyOf(L"--[[abcdef"), L"abcd");
    // Shorter than its brackets: an empty body, not a negative length.
    EXPECT_EQ(bodyOf(L"--[[x"), L"");
    EXPECT_EQ(bodyOf(L"--[=[x"), L"");
}
