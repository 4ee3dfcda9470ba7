// The dependency engine and its rules over one configuration document holding every rule kind.
#include "settings/DependencyEngine.h"
#include "settings/IDependencyType.h"

#include "DependencyXml.h"

#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Values under QVRInfo; the rules test them. "Last" and "Nest" appear twice.
const std::wstring kDocument = LR"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <QVRInfo>
    <MachineSetup STRING="Machine">
      <General>
        <Power>
          <EcoMode STRING="Eco" VALUE="ON"/>
          <Timeout VALUE="5"/>
        </Power>
        <Tray>
          <PaperSize VALUE="A4"/>
          <Source VALUE="Tray1"/>
        </Tray>
      </General>
    </MachineSetup>
    <Copy>
      <Duplex VALUE="OFF" MODE="Long"/>
      <Quality VALUE="Draft" NOTE="a&amp;b&lt;c&quot;d"/>
    </Copy>
    <Last VALUE="first"/>
    <Group><Last VALUE="second"/></Group>
    <Nest V="outer"><Nest V="inner"/></Nest>
  </QVRInfo>
  <Dependencies>
    <Timeout TITLE="Sleep timer">
      <Disable><Condition><EcoMode VALUE="OFF"/></Condition></Disable>
    </Timeout>
    <PaperSize>
      <Constraint>
        <Condition><Source VALUE="Manual"/></Condition>
        <Value><PaperSize VALUE="Legal"/></Value>
        <Value><PaperSize VALUE="Letter"/></Value>
      </Constraint>
    </PaperSize>
    <Duplex TITLE="Two-sided">
      <Hide>
        <Condition><EcoMode VALUE="OFF"/></Condition>
        <Condition><PaperSize VALUE="A4"/><Source VALUE="Tray1"/></Condition>
      </Hide>
    </Duplex>
    <Quality>
      <Enable><Condition><Duplex IS="NOT" VALUE="ON"/></Condition></Enable>
    </Quality>
    <Side><Enable><Condition><Duplex VALUE="OFF" SIDE="2"/></Condition></Enable></Side>
    <Bare><Enable><Condition><Duplex/></Condition></Enable></Bare>
    <OnlyNot><Enable><Condition><Source IS="NOT"/></Condition></Enable></OnlyNot>
    <Absent><Enable><Condition><Missing IS="NOT" VALUE="x"/></Condition></Enable></Absent>
    <Source><disable><Condition><EcoMode VALUE="NEVER"/></Condition></disable></Source>
    <swap><SwapRange><Value>Tray</Value></SwapRange></swap>
    <Swap>
      <SwapRange>
        <Condition><EcoMode VALUE="ON"/></Condition>
        <Value><Kind/></Value>
        <Value>Resolution<Option>600</Option></Value>
        <Value>Other</Value>
      </SwapRange>
    </Swap>
    <Timeout TITLE="Sleep timer">
      <Hide/>
    </Timeout>
    <Toner>
      <Hide/>
      <Saver><Condition><EcoMode VALUE="OFF"/></Condition></Saver>
    </Toner>
    <Note><Enable><Condition><Quality NOTE="a&amp;b&lt;c&quot;d"/></Condition></Enable></Note>
    <Order><Enable><Condition><Last VALUE="second"/><Nest V="outer"/></Condition></Enable></Order>
    <Empty TITLE="Nothing"/>
  </Dependencies>
</root>)";

// A condition document as a page sends it.
std::wstring condition(const std::wstring& children)
{
    return L"<depends><entity>x</entity><condition>" + children + L"</condition></depends>";
}

struct ResolveCase {
    const wchar_t* what;
    const wchar_t* entity;
    std::wstring condition;
    const wchar_t* answer;
};

// The case's description in test names and failures.
void PrintTo(const ResolveCase& c, std::ostream* out)
{
    *out << plat::toUtf8(std::wstring(c.entity) + L": " + c.what);
}

class DependencyEngineTest : public ::testing::TestWithParam<ResolveCase> {};

// Each case on a freshly loaded engine: the answer byte for byte and a true result.
TEST_P(DependencyEngineTest, ResolvesAsTheRulesSay)
{
    const ResolveCase& c = GetParam();
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    std::wstring answer;
    EXPECT_TRUE(engine.Resolve(c.entity, c.condition, answer));
    EXPECT_EQ(answer, c.answer) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DependencyEngineTest,
    ::testing::Values(
        ResolveCase{
            L"stored value, condition false", L"Timeout", L"",
            LR"(<results><result><type>Enable</type></result><result><type>Hide</type></result></results>)"},
        ResolveCase{
            L"page value makes it true", L"Timeout", condition(LR"(<EcoMode VALUE="OFF"/>)"),
            LR"(<results><result><type>Disable</type></result><result><type>Hide</type></result></results>)"},
        ResolveCase{L"constraint false", L"PaperSize", L"",
                    L"<result><type>Reverse_Constraint</type><value></value></result>"},
        ResolveCase{
            L"constraint true, last Value", L"PaperSize", condition(LR"(<Source VALUE="Manual"/>)"),
            LR"(<result><type>Constraint</type><value><Value><PaperSize VALUE="Letter"/></Value></value></result>)"},
        ResolveCase{L"second group true", L"Duplex", L"", L"<result><type>Hide</type></result>"},
        ResolveCase{L"groups ORed, first true", L"Duplex",
                    condition(LR"(<EcoMode VALUE="OFF"/><PaperSize VALUE="A3"/>)"),
                    L"<result><type>Hide</type></result>"},
        ResolveCase{L"no group true", L"Duplex", condition(LR"(<PaperSize VALUE="A3"/>)"),
                    L"<result><type>Show</type></result>"},
        ResolveCase{L"terms ANDed", L"Duplex", condition(LR"(<Source VALUE="Tray2"/>)"),
                    L"<result><type>Show</type></result>"},
        ResolveCase{L"negated term, other text", L"Quality", L"", L"<result><type>Enable</type></result>"},
        ResolveCase{L"negated term, same text", L"Quality", condition(LR"(<Duplex VALUE="ON"/>)"),
                    L"<result><type>Disable</type></result>"},
        ResolveCase{L"negated term, attribute missing", L"Quality", condition(L"<Duplex MODE=\"Short\"/>"),
                    L"<result><type>Disable</type></result>"},
        ResolveCase{L"missing attribute matches", L"Side", L"", L"<result><type>Enable</type></result>"},
        ResolveCase{L"term without attributes", L"Bare", L"", L"<result><type>Disable</type></result>"},
        ResolveCase{L"only IS=NOT, element present", L"OnlyNot", L"",
                    L"<result><type>Enable</type></result>"},
        ResolveCase{L"empty variable, negated", L"Absent", L"", L"<result><type>Disable</type></result>"},
        ResolveCase{L"lower-case disable", L"Source", condition(LR"(<EcoMode VALUE="NEVER"/>)"),
                    L"<result><type>Disable</type></result>"},
        ResolveCase{
            L"swap under its own name", L"swap", L"",
            L"<result><type>SwapRange</type><value><Values><Value>Tray</Value></Values></value></result>"},
        ResolveCase{L"Swap under its value's text", L"Resolution", L"",
                    L"<result><type>SwapRange</type><value><Values><Value><Kind/></"
                    L"Value><Value>Resolution<Option>600</Option>"
                    L"</Value><Value>Other</Value></Values></value></result>"},
        ResolveCase{L"swap false", L"Resolution", condition(LR"(<EcoMode VALUE="OFF"/>)"),
                    L"<result><type>SwapRange</type><value></value></result>"},
        ResolveCase{L"one list, several rules", L"Toner", L"",
                    L"<results><result><type>Hide</type></result><result><type>Saver_Reverse</type></"
                    L"result></results>"},
        ResolveCase{
            L"generic true", L"Toner", condition(LR"(<EcoMode VALUE="OFF"/>)"),
            L"<results><result><type>Hide</type></result><result><type>Saver</type></result></results>"},
        ResolveCase{L"&, < and a quote", L"Note", L"", L"<result><type>Enable</type></result>"},
        ResolveCase{L"&, < and a quote from the page", L"Note", condition(LR"(<Quality NOTE="a&amp;b"/>)"),
                    L"<result><type>Disable</type></result>"},
        ResolveCase{L"last visited element", L"Order", L"", L"<result><type>Enable</type></result>"},
        ResolveCase{L"unparsable condition keeps the values", L"Duplex",
                    L"<condition><PaperSize VALUE=\"A3\"", L"<result><type>Hide</type></result>"},
        ResolveCase{L"unknown entity", L"Nothing", condition(LR"(<EcoMode VALUE="OFF"/>)"), L""},
        ResolveCase{L"entry without rules", L"Empty", L"", L""}));

// A values text that parses back, and terms that compare against the device's own text.
TEST(DependencyEngine, ValueTextEscapesAttributeTexts)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    const DependencyValue& quality = engine.GetVariable(L"Quality");
    EXPECT_EQ(quality.text, LR"(<Quality NOTE="a&amp;b&lt;c&quot;d" VALUE="Draft" />)");
    ConditionTerm term(L"Quality", {{"NOTE", "a&b<c\"d"}});
    EXPECT_TRUE(term.Evaluate(L"<Condition>" + quality.text + L"</Condition>"));
    EXPECT_TRUE(term.Evaluate(quality));
    EXPECT_FALSE(term.Evaluate(L"<Condition></Condition>"));
    EXPECT_FALSE(term.Evaluate(L"<Condition><Other NOTE=\"x\"/></Condition>"));
    EXPECT_FALSE(term.Evaluate(L"<Condition><Quality"));
    EXPECT_EQ(engine.GetVariable(L"Last").text, LR"(<Last VALUE="second" />)");
    EXPECT_EQ(engine.GetVariable(L"Nest").text, LR"(<Nest V="outer" />)");
    EXPECT_EQ(engine.GetVariable(L"Missing").text, L"");
}

// The wide markup the rules keep of every node is the serialiser's text of it, whatever its characters.
TEST(DependencyEngine, MarkupIsTheSerialisersText)
{
    const char* const fragments[] = {
        R"(<Value><S VALUE="v0" MODE=""/><T/>text</Value>)",
        R"(<a b="1&amp;2" c="&lt;&gt;&quot;">x &gt; y</a>)",
        "<a b=\"\xc3\xa9\">\xc3\xa9\xf0\x9f\x98\x80<b>plain</b></a>",
        R"(<p:a xmlns:p="urn:x"><p:b/></p:a>)",
    };
    for (const char* fragment : fragments) {
        plat::xml::ParseResult parsed = plat::xml::parseMemory(fragment);
        ASSERT_TRUE(parsed) << fragment;
        std::vector<const xmlNode*> nodes{xmlDocGetRootElement(parsed.doc.get())};
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            for (const xmlNode* child = nodes[i]->children; child != nullptr; child = child->next)
                nodes.push_back(child);
            EXPECT_EQ(DependencyXml::XmlOf(nodes[i]), plat::fromUtf8(plat::xml::serializeNode(nodes[i])))
                << fragment << " node " << i;
        }
    }
}

// The page's values stay until a later page or a load replaces them; other settings are ignored.
TEST(DependencyEngine, PageValuesPersistAndUntestedOnesAreIgnored)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    std::wstring answer;
    engine.Resolve(L"Duplex", condition(LR"(<PaperSize VALUE="A3"/><Unrelated A="1"/>)"), answer);
    EXPECT_EQ(engine.GetVariable(L"PaperSize").text, LR"(<PaperSize VALUE="A3"/>)");
    EXPECT_EQ(engine.GetVariable(L"Unrelated").text, L"");
    engine.Resolve(L"Duplex", L"", answer);
    EXPECT_EQ(answer, L"<result><type>Show</type></result>");
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    engine.Resolve(L"Duplex", L"", answer);
    EXPECT_EQ(answer, L"<result><type>Hide</type></result>");
}

// Several lists keep the caller's text and replace a results element in it.
TEST(DependencyEngine, SeveralListsSetResultsInTheAnswer)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    std::wstring answer = L"<keep/><results>old</results>";
    engine.Resolve(L"Timeout", L"", answer);
    EXPECT_EQ(
        answer,
        L"<keep/><results><result><type>Enable</type></result><result><type>Hide</type></result></results>");
}

// Rules, variables in rule and term order without repeats, and the "Swap" key.
TEST(DependencyEngine, RulesAndTheirVariables)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    EXPECT_TRUE(engine.HasRules(L"swap"));
    EXPECT_FALSE(engine.HasRules(L"Swap"));
    EXPECT_TRUE(engine.HasRules(L"Resolution"));
    EXPECT_FALSE(engine.HasRules(L"Empty"));
    EXPECT_FALSE(engine.HasRules(L"timeout"));

    std::list<std::wstring> names{L"Source"};
    engine.GetConditionVariables(L"Duplex", names);
    EXPECT_EQ(names, (std::list<std::wstring>{L"Source", L"EcoMode", L"PaperSize"}));
    names.clear();
    engine.GetConditionVariables(L"Source", names);
    EXPECT_TRUE(names.empty()); // "disable" reads no conditions
}

// The titled entries a page finds for the settings three levels below its group.
TEST(DependencyEngine, TitledEntriesForThePageGroup)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    MsXmlWrapper xml(kDocument, false);
    std::map<std::wstring, int> found;
    for (xmlNode* n : plat::xml::selectAll(xml.GetDocument().get(), "//QVRInfo/MachineSetup/*/*/*"))
        EXPECT_FALSE(engine.FindTitledEntries(plat::fromUtf8(plat::xml::nameOf(n)), found));
    ASSERT_EQ(found, (std::map<std::wstring, int>{{L"Timeout", 2}}));
    std::wstring first = engine.GetTitledEntryXml(L"Timeout", 2);
    EXPECT_NE(first.find(L"<Timeout TITLE=\"Sleep timer\">"), std::wstring::npos);
    EXPECT_NE(first.find(L"<Disable>"), std::wstring::npos);
    std::wstring second = engine.GetTitledEntryXml(L"Timeout", 3);
    EXPECT_NE(second.find(L"<Hide/>"), std::wstring::npos);
    EXPECT_EQ(engine.GetTitledEntryXml(L"Timeout", 0), L"");
    EXPECT_EQ(engine.GetTitledEntryXml(L"Duplex", 0),
              L"<Duplex TITLE=\"Two-sided\"><Hide><Condition><EcoMode VALUE=\"OFF\"/>"
              L"</Condition><Condition><PaperSize VALUE=\"A4\"/><Source VALUE=\"Tray1\"/>"
              L"</Condition></Hide></Duplex>");

    // Rule and Condition levels count; terms (a fourth level) do not.
    found.clear();
    engine.FindTitledEntries(L"Hide", found);
    engine.FindTitledEntries(L"EcoMode", found);
    EXPECT_EQ(found, (std::map<std::wstring, int>{{L"Duplex", 0}, {L"Timeout", 3}}));
}

// Another device's document brings only its own titled entries; an entry repeated is kept once.
TEST(DependencyEngine, LoadForgetsTheTitledEntriesOfTheLastDocument)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    const std::wstring other = LR"(<root><QVRInfo/><Dependencies>
        <Fan TITLE="Fan"><Hide/></Fan><Fan TITLE="Fan"><Hide/></Fan></Dependencies></root>)";
    engine.LoadDependencies(other, L"root/QVRInfo");
    std::map<std::wstring, int> found;
    engine.FindTitledEntries(L"Timeout", found);
    EXPECT_TRUE(found.empty());
    engine.FindTitledEntries(L"Fan", found);
    EXPECT_EQ(found, (std::map<std::wstring, int>{{L"Fan", 0}}));
    EXPECT_EQ(engine.GetTitledEntryXml(L"Fan", 1), L"");
    std::wstring answer;
    engine.Resolve(L"Fan", L"", answer);
    EXPECT_EQ(answer,
              L"<results><result><type>Hide</type></result><result><type>Hide</type></result></results>");
    EXPECT_FALSE(engine.HasRules(L"Timeout"));
}

// Documents that do not parse or lack the parts leave nothing behind and raise nothing.
TEST(DependencyEngine, MalformedDocuments)
{
    DependencyEngine engine;
    engine.LoadDependencies(kDocument, L"root/QVRInfo");
    engine.LoadDependencies(L"<root><Dependencies>", L"root/QVRInfo");
    EXPECT_FALSE(engine.HasRules(L"Duplex"));
    engine.LoadDependencies(L"<root><QVRInfo><EcoMode VALUE=\"OFF\"/></QVRInfo></root>", L"root/QVRInfo");
    EXPECT_EQ(engine.GetVariable(L"EcoMode").text,
              LR"(<EcoMode STRING="Eco" VALUE="ON" />)"); // not refreshed
    engine.LoadDependencies(kDocument, L"root/[");
    EXPECT_EQ(engine.GetVariable(L"EcoMode").text, L"");
    std::wstring answer;
    EXPECT_TRUE(
        engine.Resolve(L"Duplex", L"<!DOCTYPE x [<!ENTITY e \"y\">]><condition>&e;</condition>", answer));
    EXPECT_EQ(answer, L"<result><type>Show</type></result>");
    engine.ClearVariables();
    EXPECT_EQ(engine.GetVariable(L"Source").text, L"");
}

struct RuleCase {
    const wchar_t* element;
    const wchar_t* xml;
    const wchar_t* type;
    bool hasValue;
    const wchar_t* value;
    bool active;
    const wchar_t* key;
};

// The rule element and its text in test names and failures.
void PrintTo(const RuleCase& c, std::ostream* out)
{
    *out << plat::toUtf8(std::wstring(c.element) + L" " + c.xml);
}

class DependencyRuleTest : public ::testing::TestWithParam<RuleCase> {};

// Each kind, loaded from its text with no values known: conditions on EcoMode are false.
TEST_P(DependencyRuleTest, AnswersItsKind)
{
    const RuleCase& c = GetParam();
    DependencyEngine engine;
    std::unique_ptr<IDependencyType> rule = engine.CreateRule(c.element);
    rule->Load(c.xml);
    EXPECT_TRUE(rule->Evaluate());
    EXPECT_EQ(rule->GetResultType(), c.type);
    std::wstring value = L"before";
    EXPECT_EQ(rule->GetValue(value), c.hasValue);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(rule->IsActive(), c.active);
    EXPECT_EQ(rule->GetKey(), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DependencyRuleTest,
    ::testing::Values(
        RuleCase{L"constraint", L"<constraint><Condition><EcoMode/></Condition></constraint>", L"Constraint",
                 true, L"", true, L""}, // path "//Constraint" selects nothing: no conditions
        RuleCase{L"Constraint",
                 L"<Constraint><Condition><EcoMode A=\"1\"/></Condition><Value>v</Value></Constraint>",
                 L"Reverse_Constraint", true, L"before", false, L""},
        RuleCase{L"Disable", L"<Disable><Condition><EcoMode A=\"1\"/></Condition></Disable>", L"Enable",
                 false, L"", true, L""},
        RuleCase{L"ENABLE", L"<Enable><Condition><EcoMode A=\"1\"/></Condition></Enable>", L"Disable", false,
                 L"", true, L""},
        RuleCase{L"Hide", L"<Hide><Condition/></Hide>", L"Show", false, L"", true, L""},
        RuleCase{L"Hide", L"<Hide><condition><EcoMode A=\"1\"/></condition></Hide>", L"Show", false, L"",
                 true, L""},
        RuleCase{L"SwapRange", L"<SwapRange><Value><A/></Value><value><B>b</B></value></SwapRange>",
                 L"SwapRange", true, L"<Values><Value><A/></Value><value><B>b</B></value></Values>", true,
                 L"b"},
        RuleCase{L"SwapRange", L"<SwapRange", L"SwapRange", true, L"<Values></Values>", true, L""},
        RuleCase{L"Mono", L"<Mono><Condition><EcoMode A=\"1\"/></Condition></Mono>", L"Mono_Reverse", false,
                 L"", true, L""},
        RuleCase{L"Mono", L"<Mono/>", L"Mono", false, L"", true, L""}));

// A constraint keeps its value when a later load does not parse, and loses its conditions.
TEST(DependencyRule, ConstraintKeepsItsValueOnABadLoad)
{
    DependencyEngine engine;
    std::unique_ptr<IDependencyType> rule = engine.CreateRule(L"Constraint");
    rule->Load(L"<Constraint><Condition><EcoMode A=\"1\"/></Condition><Value><A/></Value></Constraint>");
    std::list<std::wstring> names;
    rule->CollectVariables(names);
    EXPECT_EQ(names, std::list<std::wstring>{L"EcoMode"});
    rule->Load(L"not xml");
    rule->Evaluate();
    std::wstring value;
    rule->GetValue(value);
    EXPECT_EQ(value, L"<Value><A/></Value>");
    EXPECT_EQ(rule->GetResultType(), L"Constraint");
}

} // namespace
