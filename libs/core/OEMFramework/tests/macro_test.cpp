#include "OEMFramework/COEMInfo.h"
#include "OEMFramework/COEMManager.h"
#include "oemtest.h"

#include <gtest/gtest.h>

namespace {

const char kMacros[] = R"(<oem>
  <aliases>
    <alias name="^[P]^" value="oem.properties.product_name"/>
    <alias name="^[CHAIN]^" value="oem.properties.chain"/>
    <alias name="^[SELF]^" value="oem.properties.self"/>
    <alias name="^[DOUBLE]^" value="oem.properties.double"/>
    <alias name="^[PING]^" value="oem.properties.ping"/>
    <alias name="^[PONG]^" value="oem.properties.pong"/>
    <alias name="^[EMPTY]^" value=""/>
  </aliases>
  <properties>
    <property name="product_name" value="X"/>
    <property name="chain" value="via ^[P]^"/>
    <property name="self" value="a^[SELF]^b"/>
    <property name="double" value="^[DOUBLE]^^[DOUBLE]^"/>
    <property name="ping" value="^[PONG]^"/>
    <property name="pong" value="^[PING]^"/>
    <property name="driver" value="Driver for ^[P]^"/>
    <property name="twice" value="^[P]^ and ^[P]^"/>
    <property name="chained" value="[^[CHAIN]^]"/>
    <property name="unknown" value="keep ^[NOPE]^ here"/>
    <property name="unclosed" value="open ^[P and more"/>
    <property name="emptyalias" value="^[EMPTY]^"/>
    <property name="selfref" value="^[SELF]^"/>
    <property name="loop" value="^[PING]^"/>
    <property name="grow" value="^[DOUBLE]^"/>
    <property name="code" value="A X1 Series^[MODEL_CODE]^"/>
  </properties>
  <manufacturers>
    <manufacturer name="A"><properties>
      <property name="model_postfix" value=" Series"/>
      <property name="default_name" value="A-default"/>
    </properties></manufacturer>
    <manufacturer name="B"/>
  </manufacturers>
</oem>)";

} // namespace

TEST(MacroResolver, ResolvesTokensAndKeepsWhatItCannot)
{
    FileManager m;
    m.InitializeFrom(writeConfig("macros.xml", kMacros));
    struct Case {
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"oem.properties.driver", L"Driver for X"},
        {L"oem.properties.twice", L"X and X"},
        {L"oem.properties.chained", L"[via X]"},
        {L"oem.properties.unknown", L"keep ^[NOPE]^ here"},
        {L"oem.properties.unclosed", L"open ^[P and more"},
        {L"oem.properties.emptyalias", L"^[EMPTY]^"},
        {L"oem.properties.selfref", L"^[SELF]^"},
        {L"oem.properties.self", L"a^[SELF]^b"},
        {L"oem.properties.grow", L"^[DOUBLE]^"},
        {L"oem.properties.code", L"X1"},
    };
    for (const Case& c : cases) {
        std::wstring v;
        EXPECT_EQ(m.getPropertyValue(enAgentCategoryOEM, c.key, v), 0) << plat::toUtf8(c.key);
        EXPECT_EQ(v, c.expected) << plat::toUtf8(c.key);
    }
}

TEST(MacroResolver, SelfReferringTokensEnd)
{
    FileManager m;
    m.InitializeFrom(writeConfig("macros.xml", kMacros));
    for (const wchar_t* key : {L"oem.properties.self", L"oem.properties.loop", L"oem.properties.grow"}) {
        std::wstring v;
        EXPECT_EQ(m.getPropertyValue(enAgentCategoryOEM, key, v), 0);
        EXPECT_FALSE(v.empty()) << plat::toUtf8(key);
        EXPECT_LE(v.size(), CMacroResolver::kMaxLength) << plat::toUtf8(key);
    }
}

TEST(MacroResolver, TokensAreResolvedOncePerDescription)
{
    COEMInfo info;
    info.LoadFromXml(plat::fromUtf8(kMacros));
    std::wstring v;
    EXPECT_EQ(info.GetValue(enAgentCategoryOEM, L"oem.properties.driver", v, true), 0);
    EXPECT_EQ(v, L"Driver for X");
    EXPECT_EQ(info.m_oResolver.m_mapCache.count(L"^[P]^"), 1u);
    // the second value using the token takes it from the cache, not from the changed value
    info.m_oProperty.m_mapValues[L"oem.properties.product_name"] = L"Y";
    EXPECT_EQ(info.GetValue(enAgentCategoryOEM, L"oem.properties.twice", v, true), 0);
    EXPECT_EQ(v, L"X and X");
    // without resolution the value comes back as written, and a miss keeps its code
    EXPECT_EQ(info.GetValue(enAgentCategoryOEM, L"oem.properties.driver", v, false), 0);
    EXPECT_EQ(v, L"Driver for ^[P]^");
    EXPECT_EQ(info.GetValue(enAgentCategoryOEM, L"oem.properties.none", v, false), E_FAIL);
    EXPECT_EQ(info.GetValue(enAgentCategoryOEM, L"oem.properties.none", v, true), 0);
}

TEST(ModelNames, ModelCode)
{
    FileManager m;
    m.InitializeFrom(writeConfig("macros.xml", kMacros));
    struct Case {
        const wchar_t* model;
        long result;
        const wchar_t* code;
    } cases[] = {
        {L"A X1 Series", 0, L"X1"}, {L"a X1", 0, L"X1"}, {L"Q7 Series", 0, L"Q7"},
        {L"Q7", E_FAIL, L"Q7"},     {L"", E_FAIL, L""},
    };
    for (const Case& c : cases) {
        std::wstring code = L"old";
        EXPECT_EQ(m.GetModelCode(c.model, code), c.result) << plat::toUtf8(c.model);
        EXPECT_EQ(code, c.code) << plat::toUtf8(c.model);
    }
    FileManager ab;
    ab.InitializeFrom(
        writeConfig("ab.xml", "<oem><manufacturers><manufacturer name=\"AB\"/></manufacturers></oem>"));
    std::wstring code;
    EXPECT_EQ(ab.GetModelCode(L"X AB1", code), 0);
    EXPECT_EQ(code, L"AB1");
}

TEST(ModelNames, FullModelNameAndSupportedManufacturer)
{
    FileManager m;
    m.InitializeFrom(writeConfig("full.xml", R"(<oem><manufacturers>
      <manufacturer name="Acme"><properties>
        <property name="model_prefix" value="A"/><property name="model_postfix" value="Series"/>
        <property name="default_name" value="D1"/></properties></manufacturer>
      <manufacturer name="Bolt"/></manufacturers></oem>)"));
    m.setManufacturer(L"ACME");
    struct Case {
        const wchar_t* model;
        const wchar_t* full;
    } cases[] = {
        {L"X1", L"A X1 Series"},
        {L"a x1 series", L"a x1 series"},
        {L"X1 Series", L"A X1 Series"},
        {L"", L"A D1 Series"},
    };
    for (const Case& c : cases) {
        std::wstring full;
        EXPECT_EQ(m.GetFullModelName(c.model, full), 0);
        EXPECT_EQ(full, c.full) << plat::toUtf8(c.model);
    }
    m.setManufacturer(L"Unlisted");
    std::wstring full;
    m.GetFullModelName(L"X1", full);
    EXPECT_EQ(full, L"X1");

    struct Supported {
        const wchar_t* text;
        long result;
        const wchar_t* name;
    } supported[] = {
        {L"BOLT printer", 0, L"Bolt"},
        {L"an acme device", 0, L"Acme"},
        {L"Nobody", E_FAIL, L"unchanged"},
        {L"", E_FAIL, L"unchanged"},
    };
    for (const Supported& s : supported) {
        std::wstring name = L"unchanged";
        EXPECT_EQ(m.IsSupportedManufacturer(s.text, name), s.result) << plat::toUtf8(s.text);
        EXPECT_EQ(name, s.name) << plat::toUtf8(s.text);
    }
}
