// The module manager: which modules take part and in what order, the preferred module, priorities,
// and the template files of untranslated texts.
#include "ModuleMgr.h"
#include "StoreFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using storefiles::Encoding;

namespace {

// The ids of the modules in search order.
std::vector<int> order(const ModuleMgr& mgr)
{
    std::vector<int> ids;
    for (const ILocModule* m : mgr.GetModules())
        ids.push_back(m->GetModuleId());
    return ids;
}

// "Shared" in all three stores, "PanelOnly" in the panel store only.
void writeThreeStores()
{
    storefiles::write("SM/panel_FN.trs", "Shared=du moniteur\n", Encoding::utf16Bom);
    storefiles::write("App/FN.xml", "<strings><string en=\"Shared\" local=\"de l'application\"/></strings>");
    storefiles::write("PSU/str_FN.dat", "[STRING]\nShared=du panneau\nPanelOnly=panneau seul\n");
}

// A file's bytes; empty when it is missing.
std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SearchCase {
    const char* name;
    int flag;
    int moduleId;
    const wchar_t* text;
    std::vector<int> order;
    bool found;
    const wchar_t* out;
};

const SearchCase kSearches[] = {
    {"flag 3 asks the status monitor first", 3, 0, L"Shared", {2, 1}, true, L"du moniteur"},
    {"a preferred application module first", 3, 1, L"Shared", {2, 1}, true, L"de l'application"},
    {"the panel does not take part in flag 3", 3, 0, L"PanelOnly", {2, 1}, false, L"PanelOnly"},
    {"SCAN_SM is no module: the plain order", 7, 8, L"Shared", {2, 1, 4}, true, L"du moniteur"},
    {"SCAN_SM reaches the panel last", 7, 8, L"PanelOnly", {2, 1, 4}, true, L"panneau seul"},
    {"a flag without modules", 0x88, 0, L"Shared", {}, false, L"Shared"},
};

} // namespace

TEST(ModuleMgr, SearchOrderAndPreferredModule)
{
    writeThreeStores();
    for (const SearchCase& c : kSearches) {
        SCOPED_TRACE(c.name);
        ModuleMgr mgr;
        mgr.Initialize(L"FN", c.flag, true);
        EXPECT_EQ(order(mgr), c.order);
        std::wstring out;
        EXPECT_EQ(mgr.getStringFromModules(c.text, out, c.moduleId), c.found);
        EXPECT_EQ(out, c.out);
    }
}

TEST(ModuleMgr, SetPriorityMovesLoadedModulesAndClamps)
{
    ModuleMgr mgr;
    mgr.Initialize(L"FN", 3, true);
    EXPECT_FALSE(mgr.SetPriority(4, 0)); // the panel is not loaded
    EXPECT_EQ(order(mgr), (std::vector<int>{2, 1}));
    mgr.Initialize(L"FN", 7, true);
    EXPECT_TRUE(mgr.SetPriority(1, 0));
    EXPECT_EQ(order(mgr), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(mgr.SetPriority(2, 7));
    EXPECT_EQ(order(mgr), (std::vector<int>{1, 4, 2}));
    EXPECT_TRUE(mgr.SetPriority(2, -3));
    EXPECT_EQ(order(mgr), (std::vector<int>{2, 1, 4}));
    mgr.Initialize(L"FN", 7, true); // a new Initialize restores the default order
    EXPECT_EQ(order(mgr), (std::vector<int>{2, 1, 4}));
}

TEST(ModuleMgr, CollectionWritesSortedEscapedTemplates)
{
    ModuleMgr mgr;
    mgr.Initialize(L"FN", 131, true);
    const std::filesystem::path file = mgr.GetGenFolder() / "SM_FN.xml";
    std::wstring out;
    EXPECT_FALSE(mgr.getStringFromModules(L"Zoom & <fit>", out));
    EXPECT_EQ(bytesOf(file), "<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n"
                             "\t<string en=\"Zoom &amp; &lt;fit&gt;\" local=\"Zoom &amp; &lt;fit&gt;\" />\r\n"
                             "</strings>");
    // The same text again writes nothing new.
    std::filesystem::remove(file);
    EXPECT_FALSE(mgr.getStringFromModules(L"Zoom & <fit>", out));
    EXPECT_FALSE(std::filesystem::exists(file));
    // A second text rewrites the file with both, sorted.
    EXPECT_FALSE(mgr.getStringFromModules(L"Apply \"now\"", out));
    EXPECT_EQ(bytesOf(file), "<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n"
                             "\t<string en=\"Apply &quot;now&quot;\" local=\"Apply &quot;now&quot;\" />\r\n"
                             "\t<string en=\"Zoom &amp; &lt;fit&gt;\" local=\"Zoom &amp; &lt;fit&gt;\" />\r\n"
                             "</strings>");
    // A preferred module records alone; collection stays on without the bit.
    mgr.Initialize(L"FN", 3, true);
    EXPECT_FALSE(mgr.getStringFromModules(L"Only mine", out, 1));
    EXPECT_NE(bytesOf(mgr.GetGenFolder() / "App_FN.xml").find("en=\"Only mine\""), std::string::npos);
    // A translated text is not collected.
    storefiles::write("SM/panel_FN.trs", "Known=connu\n", Encoding::utf16Bom);
    mgr.Initialize(L"FN", 3, true);
    std::filesystem::remove_all(mgr.GetGenFolder());
    EXPECT_TRUE(mgr.getStringFromModules(L"Known", out));
    EXPECT_FALSE(std::filesystem::exists(mgr.GetGenFolder()));
    // No template is named after a locale that would leave the folder.
    std::filesystem::create_directories(mgr.GetGenFolder() / "SM_a");
    mgr.Initialize(L"a/../../App/FN", 131, true);
    EXPECT_FALSE(mgr.getStringFromModules(L"Lost", out));
    EXPECT_FALSE(std::filesystem::exists(storefiles::stringsFolder() / "App" / "FN.xml"));
}
