#include "OEMFramework/COEMManager.h"
#include "OEMFramework/OEMMgrExports.h"
#include "oemtest.h"

#include "plat/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char kFixture[] = R"(<?xml version="1.0"?>
<!-- test description -->
<oem>
  <aliases><alias name="^[P]^" value="oem.properties.product_name"/></aliases>
  <properties>
    <property name="Name" value="MiXed Case"/>
    <property name="empty" value=""/>
    <property name="dup" value="first"/>
    <property name="dup" value="second"/>
    <property name="product_name" value="X"/>
    <property value="no name"/>
  </properties>
  <strings>
    <string name="single" value="S" type="single"/>
    <string name="g" value="ignored" type="group"><item name="a" value="A1"/><item name="b" value="B1"/></string>
    <string name="odd" value="no" type="other"/>
  </strings>
  <paths>
    <registry><properties><property name="userkey" value="Software\T"/></properties></registry>
  </paths>
  <manufacturers>
    <manufacturer name="A">
      <properties>
        <property name="model_prefix" value="A"/>
        <property name="default_name" value="A default"/>
      </properties>
      <strings><string name="title" value="A title" type="single"/></strings>
      <paths><apppaths><properties><property name="exe" value="a.exe"/></properties></apppaths></paths>
    </manufacturer>
    <manufacturer name="B"/>
    <vendor name="NotAManufacturer"/>
    <manufacturer name="Zoem"><properties><property name="name" value="Zoem own name"/></properties></manufacturer>
  </manufacturers>
</oem>
)";

} // namespace

TEST(COEMManager, LookupsByKey)
{
    FileManager m;
    ASSERT_EQ(m.InitializeFrom(writeConfig("oem.xml", kFixture)), 0);
    struct Case {
        enAgentCategory category;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {enAgentCategoryOEM, L"OEM.Properties.Name", L"MiXed Case"},
        {enAgentCategoryOEM, L"oem.properties.name", L"MiXed Case"},
        {enAgentCategoryAny, L"oem.PROPERTIES.name", L"MiXed Case"},
        {enAgentCategoryOEM, L"oem.properties.empty", L""},
        {enAgentCategoryOEM, L"oem.properties.missing", L""},
        {enAgentCategoryOEM, L"oem.properties.dup", L"second"},
        {enAgentCategoryOEM, L"oem.strings.single", L"S"},
        {enAgentCategoryOEM, L"oem.strings.g.a", L"A1"},
        {enAgentCategoryOEM, L"oem.strings.G.B", L"B1"},
        {enAgentCategoryOEM, L"oem.strings.g", L""},
        {enAgentCategoryOEM, L"oem.strings.odd", L""},
        {enAgentCategoryOEM, L"oem.paths.registry.properties.userkey", L"Software\\T"},
        {enAgentCategoryOEM, L"oem.paths.userkey", L""},
        {enAgentCategoryOEM, L"oem.paths.apppaths.properties.userkey", L""},
        {enAgentCategoryManufacturer, L"a.properties.model_prefix", L"A"},
        {enAgentCategoryManufacturer, L"A.PROPERTIES.MODEL_PREFIX", L"A"},
        {enAgentCategoryOEM, L"oem.manufacturers.a.properties.model_prefix", L"A"},
        {enAgentCategoryAny, L"a.properties.default_name", L"A default"},
        {enAgentCategoryOEM, L"a.properties.default_name", L""},
        {enAgentCategoryManufacturer, L"a.strings.title", L"A title"},
        {enAgentCategoryManufacturer, L"a.paths.apppaths.properties.exe", L"a.exe"},
        {enAgentCategoryManufacturer, L"b.properties.model_prefix", L""},
        {enAgentCategoryManufacturer, L"notamanufacturer.properties.x", L""},
        {enAgentCategoryManufacturer, L"unknown.properties.model_prefix", L""},
        // a manufacturer whose name ends in "oem" is answered from its own values
        {enAgentCategoryManufacturer, L"zoem.properties.name", L"Zoem own name"},
        {static_cast<enAgentCategory>(9), L"oem.properties.name", L"MiXed Case"},
    };
    for (const Case& c : cases) {
        std::wstring v = L"left over";
        EXPECT_EQ(m.getPropertyValue(c.category, c.key, v), 0) << plat::toUtf8(c.key);
        EXPECT_EQ(v, c.expected) << plat::toUtf8(c.key);
    }
}

TEST(COEMManager, ManufacturerListAndGroups)
{
    FileManager m;
    m.InitializeFrom(writeConfig("oem.xml", kFixture));
    std::vector<std::wstring> names{L"X"};
    EXPECT_EQ(m.GetManufacturerList(names), 0);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"X", L"A", L"B", L"Zoem"}));

    // a file without paths still loads its manufacturers
    FileManager n;
    n.InitializeFrom(writeConfig("nopaths.xml",
                                 "<oem><manufacturers><manufacturer name=\"Q\"><properties>"
                                 "<property name=\"p\" value=\"v\"/></properties></manufacturer>"
                                 "</manufacturers></oem>"));
    std::wstring v;
    n.getPropertyValue(enAgentCategoryManufacturer, L"q.properties.p", v);
    EXPECT_EQ(v, L"v");
}

TEST(COEMManager, LoadsOnFirstLookupAndAgainAfterUnInitialize)
{
    // the configuration beside the library
    COEMManager m;
    std::wstring v;
    EXPECT_EQ(m.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", v), 0);
    EXPECT_EQ(v, L"CLDRWEX");
    EXPECT_EQ(m.UnInitialize(), 0);
    v.clear();
    EXPECT_EQ(m.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", v), 0);
    EXPECT_EQ(v, L"Calder");

    std::wstring out = L"kept";
    EXPECT_EQ(m.ResolveMacro(L"^[P]^", out), 0);
    EXPECT_EQ(out, L"kept");
    std::wstring name;
    EXPECT_EQ(m.RegisterAgents(name, nullptr, nullptr), 0);
    EXPECT_EQ(m.LoadAgentCollection(), 0);
    EXPECT_EQ(m.LoadManufacturerCollection(), 0);
}

TEST(COEMManager, MissingOrBrokenFileLeavesEverythingEmpty)
{
    struct Case {
        const char* name;
        const char* body; // null: no file
    } cases[] = {{"absent.xml", nullptr}, {"broken.xml", "<oem><properties>"}, {"other.xml", "<cfg/>"}};
    for (const Case& c : cases) {
        std::wstring path = c.body
                                ? writeConfig(c.name, c.body)
                                : plat::fromUtf8((std::filesystem::temp_directory_path() / c.name).string());
        plat::TraceCapture cap;
        FileManager m;
        EXPECT_LT(m.InitializeFrom(path), 0) << c.name;
        std::wstring v;
        EXPECT_EQ(m.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", v), 0) << c.name;
        EXPECT_EQ(v, L"") << c.name;
        EXPECT_FALSE(cap.lines().empty()) << c.name;
    }
}

TEST(COEMManager, TheFileIsNeverWritten)
{
    std::wstring path = writeConfig("keep.xml", kFixture);
    {
        FileManager m;
        m.InitializeFrom(path);
        std::wstring v;
        m.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", v);
    }
    std::ifstream in(std::filesystem::path(plat::toUtf8(path)), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), kFixture);
}

TEST(COEMManager, CopiesOwnTheirManufacturers)
{
    auto* original = new FileManager;
    original->InitializeFrom(writeConfig("oem.xml", kFixture));
    COEMManager copy(*original);
    COEMManager assigned;
    assigned = *original;
    delete original;
    for (COEMManager* m : {&copy, &assigned}) {
        std::wstring v;
        m->getPropertyValue(enAgentCategoryManufacturer, L"a.properties.model_prefix", v);
        EXPECT_EQ(v, L"A");
    }
}

TEST(OEMMgrExports, CopyOnlyWhatFits)
{
    const std::wstring value = L"Calder Wexley"; // oem.properties.product_name beside the library
    struct Case {
        int bufferChars;
        HRESULT result;
        const wchar_t* written;
    } cases[] = {
        {64, S_OK, L"Calder Wexley"},
        {14, S_OK, L"Calder Wexley"},
        {13, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), L""},
        {1, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), L""},
    };
    for (const Case& c : cases) {
        std::vector<wchar_t> storage(static_cast<std::size_t>(c.bufferChars) + 4, L'#');
        wchar_t* buffer = storage.data();
        int length = -1;
        EXPECT_EQ(OEMMgr_OEM_GetPropertyValue(L"oem.properties.product_name", nullptr, &buffer, &length,
                                              c.bufferChars),
                  c.result)
            << c.bufferChars;
        EXPECT_EQ(length, static_cast<int>(value.size()));
        EXPECT_EQ(std::wstring(buffer), c.written);
        for (std::size_t i = static_cast<std::size_t>(c.bufferChars); i < storage.size(); ++i)
            EXPECT_EQ(storage[i], L'#') << "written past the buffer at " << i;
    }
    wchar_t small[32];
    wchar_t* p = small;
    int length = -1;
    EXPECT_EQ(OEMMgr_MFR_GetPropertyValue(L"calder.properties.model_prefix", nullptr, &p, &length, 32), S_OK);
    EXPECT_EQ(std::wstring(small), L"Calder");
    EXPECT_EQ(length, 6);
    EXPECT_EQ(OEMMgr_OEM_GetPropertyValue(L"oem.properties.nothing", nullptr, &p, &length, 32), S_OK);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(std::wstring(small), L"");
    EXPECT_EQ(OEMMgr_OEM_GetPropertyValue(L"oem.properties.name", nullptr, nullptr, &length, 32), E_POINTER);
    EXPECT_EQ(OEMMgr_OEM_GetPropertyValue(L"oem.properties.name", nullptr, &p, nullptr, 32), E_POINTER);
    EXPECT_EQ(OEMMgr_OEM_GetPropertyValue(L"oem.properties.name", nullptr, &p, &length, 0), E_INVALIDARG);
}

TEST(OemConfig, BuildDescriptionAnswersTheSuitesKeys)
{
    COEMManager m;
    struct Case {
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"oem.properties.name", L"Calder"},
        {L"oem.properties.product_name", L"Calder Wexley"},
        {L"oem.properties.product_title", L"Calder Wexley"},
        {L"oem.properties.product_code", L"CLDRWEX"},
        {L"oem.properties.listener_name", L"Calder Scan Listener"},
        {L"oem.paths.registry.properties.userkey", L"Software\\Calder\\Wexley"},
        {L"oem.paths.registry.properties.snmpcommunityname", L"Software\\Calder\\Wexley\\SNMP"},
        {L"oem.paths.apppaths.properties.allusersdir", L"\\Calder\\Wexley"},
        {L"oem.strings.OrderURL", L"https://supplies.calder.example/order"},
        {L"oem.strings.ufname_tooltip", L"Calder Wexley"},
    };
    for (const Case& c : cases) {
        std::wstring v;
        EXPECT_EQ(m.getPropertyValue(enAgentCategoryOEM, c.key, v), 0);
        EXPECT_EQ(v, c.expected) << plat::toUtf8(c.key);
    }
    std::wstring full;
    m.setManufacturer(L"Calder");
    m.GetFullModelName(L"X1", full);
    EXPECT_EQ(full, L"Calder X1 Series");
    std::wstring code;
    EXPECT_EQ(m.GetModelCode(L"Calder X1 Series", code), 0);
    EXPECT_EQ(code, L"X1");
}
