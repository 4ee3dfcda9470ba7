// The configuration state: saves merge their CURRENT values, buttons are only recorded.
#include "devsim/config_state.h"

#include <gtest/gtest.h>

namespace {

const std::string kState =
    "<?xml version=\"1.0\"?><root><QVRInfo><Copy><Darkness CURRENT=\"3\"/>"
    "<Copies CURRENT=\"1\"/></Copy><Reports><PCL_FontList/></Reports></QVRInfo></root>";

} // namespace

TEST(ConfigState, MergesCurrentValuesAndRecordsPressedButtons)
{
    devsim::ConfigState state(kState);
    EXPECT_TRUE(state.merge("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo><Copy>"
                            "<Darkness CURRENT=\"5\"/><Unknown CURRENT=\"x\"/></Copy>"
                            "<PCL_FontList CURRENT=\"PRESSED\"/></QVRInfo></root>"));
    std::string doc = state.document();
    EXPECT_NE(doc.find("<Darkness CURRENT=\"5\"/>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<Copies CURRENT=\"1\"/>"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Unknown"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("PRESSED"), std::string::npos) << doc;
    EXPECT_EQ(state.pressed(), std::vector<std::string>{"PCL_FontList"});
    EXPECT_EQ(state.saves().size(), 1u);
}

TEST(ConfigState, OlderGroupNameMergesIntoTheStateGroupAndBadSavesChangeNothing)
{
    devsim::ConfigState state(kState);
    EXPECT_TRUE(state.merge("<root><PrinterSettingsInfo><Copy><Copies CURRENT=\"9\"/></Copy>"
                            "</PrinterSettingsInfo></root>"));
    EXPECT_NE(state.document().find("<Copies CURRENT=\"9\"/>"), std::string::npos);
    std::string before = state.document();
    for (const char* bad : {"<root><QVRInfo>", "<other/>", "<root/>"})
        EXPECT_FALSE(state.merge(bad)) << bad;
    EXPECT_EQ(state.document(), before);
    auto copy = state.clone();
    copy->merge("<root><QVRInfo><Copy><Copies CURRENT=\"2\"/></Copy></QVRInfo></root>");
    EXPECT_EQ(state.document(), before);
    EXPECT_TRUE(copy->saves().size() == 1 && copy->pressed().empty());
}

// A save naming a group or setting the state lacks is one the device cannot take; a press names
// its button anywhere.
TEST(ConfigState, TakesOnlySavesOfItsOwnElements)
{
    devsim::ConfigState state(kState);
    const struct {
        const char* save;
        bool takes;
    } cases[] = {
        {"<root><QVRInfo><Copy><Darkness CURRENT=\"5\"/></Copy></QVRInfo></root>", true},
        {"<root><QVRInfo><PCL_FontList CURRENT=\"PRESSED\"/></QVRInfo></root>", true},
        {"<root><QVRInfo><Darkness CURRENT=\"5\"/></QVRInfo></root>", false},
        {"<root><QVRInfo><Copy><Darkness CURRENT=\"5\"/><Unknown CURRENT=\"x\"/></Copy></QVRInfo></root>", false},
        {"<root><QVRInfo><Eco><Darkness CURRENT=\"5\"/></Eco></QVRInfo></root>", false},
        {"<root/>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.takes(c.save), c.takes) << c.save;
}
