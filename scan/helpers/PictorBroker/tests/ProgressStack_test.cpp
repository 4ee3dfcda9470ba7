// The progress model's markers and percentages, as scripts print them.
#include "ProgressStack.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One line and the percentage it gives (none when it gives none).
struct Step {
    const wchar_t* line;
    std::optional<double> percent;
};

// What the object would report for a line: a marker's percentage, or a progress line's.
std::optional<double> feed(ProgressStack& stack, const std::wstring& line)
{
    if (line.starts_with(L"@"))
        return stack.HandleMarkerLine(line).percent;
    return stack.PercentOfLine(line);
}

} // namespace

TEST(ProgressStack, ScriptShapesGiveTheirPercentages)
{
    const std::vector<std::vector<Step>> scripts = {
        {{L"@Progress Instr Scan 50", {}},
         {L"Scan:%50", 25},
         {L"@Progress Instr Save 50", {}},
         {L"Save:%50", 75}},
        {{L"@Progress Call F 40", {}},
         {L"@Progress FuncB F", 0},
         {L"@Progress Instr A 100", {}},
         {L"A:%50", 20},
         {L"@Progress FuncE F", 40},
         {L"@Progress Instr B 60", {}},
         {L"B:%0", 40}},
        {{L"@Progress LoopB L 4 80", 0},
         {L"@Progress LoopI L 2", 40},
         {L"@Progress Set 50", 50},
         {L"@Progress LoopE L", 60}},
        {{L"@Progress LoopB L 010 80", 0}, {L"@Progress LoopI L 4", 40}}, // 010 is eight
        {{L"@Progress Call F 50", {}},
         {L"@Progress FuncB F", 0},
         {L"@Progress Set 99.9", 49.5}}, // 99.9 goes up as 99
        {{L"@Progress Instr A 60", {}},
         {L"@Progress Call F 60", {}},
         {L"@Progress FuncB F", 60},
         {L"@Progress FuncE F", 120}},
        {{L"Nowhere:%30", 100}, {L"@Progress", {}}, {L"@Progress Instr X", {}}, {L"@Progress Set 1 2", {}}},
        {{L"@Progress Set 101", {}},
         {L"@Progress LoopI Q 1", {}},
         {L"@Progress FuncE Q", {}},
         {L"@Progress Bogus 1", {}}},
        // A loop of no iterations counts with its whole weight.
        {{L"@Progress LoopB Z 0 30", 30}, {L"@Progress LoopE Z", 30}},
    };
    for (std::size_t s = 0; s < scripts.size(); ++s) {
        ProgressStack stack;
        for (const Step& step : scripts[s]) {
            auto got = feed(stack, step.line);
            ASSERT_EQ(got.has_value(), step.percent.has_value())
                << s << ": " << testing::PrintToString(step.line);
            if (got) {
                EXPECT_DOUBLE_EQ(*got, *step.percent) << s << ": " << testing::PrintToString(step.line);
            }
        }
    }
}

TEST(ProgressStack, MarkersNameProgressPrefixes)
{
    ProgressStack stack;
    auto instr = stack.HandleMarkerLine(L"@Progress Instr X");
    EXPECT_EQ(instr.addPrefix, L"X"); // named even without a weight
    EXPECT_EQ(stack.depth(), 1u);
    auto set = stack.HandleMarkerLine(L"@SetProgress");
    EXPECT_TRUE(set.clearPrefixes);
    EXPECT_FALSE(set.addPrefix);
    auto add = stack.HandleMarkerLine(L"@AddProgress   Acq\tmore text");
    EXPECT_FALSE(add.clearPrefixes);
    EXPECT_EQ(add.addPrefix, L"Acq");
    auto replace = stack.HandleMarkerLine(L"@SetProgress Scan");
    EXPECT_TRUE(replace.clearPrefixes);
    EXPECT_EQ(replace.addPrefix, L"Scan");
    EXPECT_FALSE(stack.HandleMarkerLine(L"@Other Scan").addPrefix);
}
