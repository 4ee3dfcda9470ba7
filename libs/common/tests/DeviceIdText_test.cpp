// The one reader of IEEE 1284 device IDs, with the options its callers read them by.
#include "common/DeviceIdText.h"

#include <gtest/gtest.h>

using DeviceIdText::Options;

namespace {

Options with(bool foldCase, bool trim, bool needsEnd, bool emptyIsNone, bool unquote = false)
{
    Options o;
    o.foldCase = foldCase;
    o.trim = trim;
    o.needsEnd = needsEnd;
    o.emptyIsNone = emptyIsNone;
    o.unquote = unquote;
    return o;
}

} // namespace

TEST(DeviceIdText, ValuesByKeyAndOptions)
{
    const Options plain;
    const Options closed = with(false, false, true, false);
    const Options closedFilled = with(false, false, true, true);
    const Options folded = with(true, false, false, true);
    const Options trimmed = with(false, true, false, false);
    Options anywhere;
    anywhere.keyAnywhere = true;
    Options unclosedEmpty;
    unclosedEmpty.unclosedEmpty = true;
    const struct {
        const wchar_t* id;
        std::initializer_list<std::wstring_view> keys;
        Options options;
        bool found;
        const wchar_t* value;
    } cases[] = {
        {L"MFG:Calder;MDL:QVR T100;CMD:PJL;", {L"MDL"}, plain, true, L"QVR T100"},
        {L"MFG:Calder;MDL:QVR T100;", {L"MFG"}, plain, true, L"Calder"},
        // A key counts only at the start of a field.
        {L"MFG:Calder;MODEL:T1;MODE:FAX;", {L"MODE"}, plain, true, L"FAX"},
        {L"XMDL:a;MDL:b;", {L"MDL"}, plain, true, L"b"},
        {L"DES:MDL:a;MDL:b;", {L"MDL"}, plain, true, L"b"},
        {L"MFG:Calder; MDL:T1;", {L"MDL"}, plain, true, L"T1"},
        {L"MFG:Calder;\tMDL:T1;", {L"MDL"}, plain, true, L"T1"},
        // The last field without ";".
        {L"MFG:Calder;MDL:T1", {L"MDL"}, plain, true, L"T1"},
        {L"MFG:Calder;MDL:T1", {L"MDL"}, closed, false, L""},
        {L"MFG:Calder;MDL:T1", {L"MDL"}, unclosedEmpty, true, L""},
        {L"MFG:Calder;MDL:T1;", {L"MDL"}, unclosedEmpty, true, L"T1"},
        // The loose reading takes the key inside another field.
        {L"MFG:MakerMDL:AB-200;", {L"MDL"}, anywhere, true, L"AB-200"},
        {L"MFG:MakerMDL:AB-200;", {L"MDL"}, plain, false, L""},
        {L"MFG:Maker;MDL:AB", {L"MDL"}, anywhere, true, L"AB"},
        // Empty values.
        {L"MFG:;MDL:T1;", {L"MFG"}, plain, true, L""},
        {L"MFG:;MDL:T1;", {L"MFG"}, closedFilled, false, L""},
        // The first of the keys that has a field, whatever their order in the text.
        {L"MANUFACTURER:Calder Inc;MFG:Calder;", {L"MFG", L"MANUFACTURER"}, plain, true, L"Calder"},
        {L"MANUFACTURER:Calder Inc;MODEL:T1;", {L"MFG", L"MANUFACTURER"}, plain, true, L"Calder Inc"},
        {L"COMMAND SET:PJL,PCL;", {L"CMD", L"COMMAND SET"}, plain, true, L"PJL,PCL"},
        // Case and blanks.
        {L"mfg:Calder;cmd:PJL;", {L"CMD"}, plain, false, L""},
        {L"mfg:Calder;cmd:PJL;", {L"CMD"}, folded, true, L"PJL"},
        {L"MFG : Calder ;MDL: T1 ;", {L"MFG"}, trimmed, true, L"Calder"},
        {L"MFG : Calder ;MDL: T1 ;", {L"MDL"}, plain, true, L" T1 "},
        // Nothing to find.
        {L"", {L"MDL"}, plain, false, L""},
        {L"MDL", {L"MDL"}, plain, false, L""},
        {L";;;", {L"MDL"}, plain, false, L""},
    };
    for (const auto& c : cases) {
        std::wstring value = L"unchanged";
        EXPECT_EQ(DeviceIdText::Value(c.id, c.keys, value, c.options), c.found) << c.id;
        EXPECT_EQ(value, c.found ? std::wstring(c.value) : std::wstring(L"unchanged")) << c.id;
    }
}

TEST(DeviceIdText, FieldsInOrderQuotedTextAndNarrowText)
{
    Options quoted = with(false, true, false, false, true);
    const auto fields = DeviceIdText::Fields(std::string("\"MFG: Calder ; MDL:T1;CLS;\""), quoted);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].key, "MFG");
    EXPECT_EQ(fields[0].value, "Calder");
    EXPECT_EQ(fields[1].key, "MDL");
    EXPECT_TRUE(fields[1].closed);
    EXPECT_EQ(fields[2].key, "CLS");
    EXPECT_FALSE(fields[2].hasColon);
    // Quotes stay when the option is off or they do not match.
    EXPECT_EQ(DeviceIdText::Fields(std::string("\"MFG:A;\"")).front().key, "\"MFG");
    EXPECT_EQ(DeviceIdText::Fields(std::string("\"MFG:A;'"), quoted).front().key, "\"MFG");
    std::string narrow;
    EXPECT_TRUE(DeviceIdText::Value("CMD:PJL;", {"CMD"}, narrow));
    EXPECT_EQ(narrow, "PJL");
    EXPECT_EQ(DeviceIdText::ValueOr(L"MFG:A;", {L"MDL"}, L"none"), L"none");
}
