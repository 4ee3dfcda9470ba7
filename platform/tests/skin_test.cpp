// Dialog skins: INI files read into a schema and turned into a style sheet.
#include "plat/skin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A file with the text.
void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(Skin, SchemaFileOverridesTheSkinsBaseFile)
{
    fs::path dir = fs::path(std::getenv("TMPDIR")) / "skins";
    writeFile(dir / "QVR.ini", "[Dialog]\nBackColor=#101010\nTextColor=1, 2, 3\n[Button]\nFontWeight=bold\n");
    writeFile(dir / "QVR_popupwindow.ini", "; popups\n[dialog]\nbackcolor = #FFFFFF\n");
    auto schema = plat::skin::createSchema(dir / "QVR.cjstyles", "QVR_popupwindow.ini");
    ASSERT_TRUE(schema);
    EXPECT_EQ(plat::skin::styleSheet(*schema),
              "QPushButton { font-weight: bold; }\nQDialog { background-color: #ffffff; color: #010203; }\n");

    // Either file alone is a schema; neither, or no skin path, is none.
    fs::remove(dir / "QVR.ini");
    EXPECT_TRUE(plat::skin::createSchema(dir / "QVR.cjstyles", "QVR_popupwindow.ini"));
    EXPECT_FALSE(plat::skin::createSchema(dir / "QVR.cjstyles", "missing.ini"));
    EXPECT_FALSE(plat::skin::createSchema({}, "QVR_popupwindow.ini"));
}

TEST(Skin, OnlyKnownKeysWithGoodValuesReachTheSheet)
{
    const struct {
        const char* ini;
        const char* sheet;
    } cases[] = {
        {"[Edit]\nBackColor=#DEDEDE\nBorderColor=0 0 0\nBorderWidth=1\n",
         "QLineEdit { background-color: #dedede; border-color: #000000; border-width: 1px; border-style: "
         "solid; }\n"},
        {"[Button.Hot]\nBackColor=#00ff00\n[Button]\nBackColor=#0000ff\n",
         "QPushButton { background-color: #0000ff; }\nQPushButton:hover { background-color: #00ff00; }\n"},
        {"[Static]\nFontSize=9\nFontWeight=700\nPadding=2\n",
         "QLabel { padding: 2px; font-size: 9pt; font-weight: 700; }\n"},
        // Values that could carry other style sheet text are dropped.
        {"[Dialog]\nBackColor=red; } QWidget { image: url(x)\nTextColor=#12345\nFontSize=0\n", ""},
        {"[Dialog]\nBackColor=256,0,0\nFontWeight=heavy\nBorderWidth=1px\n", ""},
        // Unknown sections and keys, lines outside a section, broken headers.
        {"BackColor=#ffffff\n[Window]\nBackColor=#ffffff\n[Dialog\nBackColor=#ffffff\n", ""},
        {"[Dialog]\nImage=x.png\n", ""},
    };
    for (const auto& c : cases) {
        plat::skin::Schema schema;
        plat::skin::parseInto(c.ini, schema);
        EXPECT_EQ(plat::skin::styleSheet(schema), c.sheet) << c.ini;
    }
}

TEST(Skin, ConfiguredPathsUseSlashesAndTheProgramFolder)
{
    EXPECT_EQ(plat::skin::resolveSkinFile(L"/opt/qvr\\Skins\\QVR.cjstyles"),
              fs::path("/opt/qvr/Skins/QVR.cjstyles"));
    fs::path relative = plat::skin::resolveSkinFile(L"Skins\\QVR.cjstyles");
    EXPECT_TRUE(relative.is_absolute());
    EXPECT_EQ(relative.filename(), "QVR.cjstyles");
    EXPECT_EQ(relative.parent_path().filename(), "Skins");
    EXPECT_TRUE(plat::skin::resolveSkinFile(L"").empty());
}

} // namespace
