#include "settings/DependencyEngine.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/XmlText.h"
#include "settings/IDependencyType.h"

#include "DependencyXml.h"
#include "plat/nocase.h"

using DependencyXml::NameOf;
using DependencyXml::XmlOf;

namespace {

// An attribute text between double quotes that parses back to the same text: the markup characters
// as entities, and tabs and line breaks as character references (a parser would make them blanks).
void appendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char* reference = i == text.size()  ? ""
                                : text[i] == '\t' ? "&#9;"
                                : text[i] == '\n' ? "&#10;"
                                : text[i] == '\r' ? "&#13;"
                                                  : nullptr;
        if (reference == nullptr)
            continue;
        XmlText::AppendEscapedAttribute(out, std::string_view(text).substr(from, i - from));
        out += reference;
        from = i + 1;
    }
    out += '"';
}

// Sets a variable's state from an element of a parsed document and its UTF-8 value text, in the
// storage the state already has.
void setValue(DependencyValue& value, const std::wstring& name, const xmlNode* node, std::string_view text)
{
    DependencyXml::AssignWide(value.text, text);
    value.element = name;
    DependencyXml::AttributesInto(node, value.attributes);
}

// The rule kinds CreateRule knows, by the names their elements have.
enum class RuleKind { Constraint, Hide, Disable, SwapRange, Enable, Generic };
constexpr std::pair<std::wstring_view, RuleKind> kRuleKinds[] = {
    {L"Constraint", RuleKind::Constraint}, {L"Hide", RuleKind::Hide},     {L"Disable", RuleKind::Disable},
    {L"SwapRange", RuleKind::SwapRange},   {L"Enable", RuleKind::Enable},
};

// Whether a name, wide or ASCII, equals the kind's name compared as StringUtil::EqualNoCase does.
template <typename Char> bool sameNoCase(std::basic_string_view<Char> name, std::wstring_view kind)
{
    if (name.size() != kind.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(name[i]));
        if (c != kind[i] && plat::lowerChar(c) != plat::lowerChar(kind[i]))
            return false;
    }
    return true;
}

// The kind of a rule element's name; Generic for any other name.
template <typename Char> RuleKind kindOf(std::basic_string_view<Char> name)
{
    for (const auto& [kind, value] : kRuleKinds)
        if (sameNoCase(name, kind))
            return value;
    return RuleKind::Generic;
}

// A new rule of a kind; a generic one named `name`, which `makeName` gives.
template <typename MakeName>
std::unique_ptr<IDependencyType> makeRule(DependencyEngine* engine, RuleKind kind, MakeName makeName)
{
    switch (kind) {
    case RuleKind::Constraint:
        return std::make_unique<Constraint>(engine);
    case RuleKind::Hide:
        return std::make_unique<DependencyHide>(engine);
    case RuleKind::Disable:
        return std::make_unique<DependencyDisable>(engine);
    case RuleKind::SwapRange:
        return std::make_unique<DependencySwap>(engine);
    case RuleKind::Enable:
        return std::make_unique<DependencyEnable>(engine);
    case RuleKind::Generic:
        break;
    }
    return std::make_unique<DependencyGenric>(engine, makeName());
}

// The parsed document of a text, or null when it does not parse.
xmlDoc* loadedDocument(const MsXmlWrapper& xml)
{
    return xml.IsLoaded() ? xml.GetDocument().get() : nullptr;
}

} // namespace

// A term on a variable with the attributes its element expects ("IS" included).
ConditionTerm::ConditionTerm(std::wstring variable, DependencyAttributes expected)
    : variable_(std::move(variable)), expected_(std::move(expected))
{
    for (const auto& [name, text] : expected_)
        if (name == "IS")
            negated_ = text == "NOT";
}

// Parses the wrapped value text and tests the first child of its Condition element.
bool ConditionTerm::Evaluate(const std::wstring& wrappedValue) const
{
    MsXmlWrapper xml(wrappedValue, false);
    xmlDoc* doc = loadedDocument(xml);
    xmlNode* condition = doc ? plat::xml::selectSingle(doc, "//Condition") : nullptr;
    xmlNode* current = condition ? condition->children : nullptr;
    if (current == nullptr || NameOf(current) != variable_)
        return false;
    return Matches(DependencyXml::AttributesOf(current));
}

// Tests a setting's current element; a setting without a value fails every term.
bool ConditionTerm::Evaluate(const DependencyValue& value) const
{
    if (value.text.empty() || value.element != variable_)
        return false;
    return Matches(value.attributes);
}

// Compares the expected attributes with the current ones; a missing current attribute matches.
bool ConditionTerm::Matches(const DependencyAttributes& current) const
{
    bool outcome = negated_;
    for (const auto& expected : expected_) {
        if (expected.first == "IS")
            continue;
        auto found = std::find_if(current.begin(), current.end(),
                                  [&expected](const auto& a) { return a.first == expected.first; });
        const bool differs = found != current.end() && found->second != expected.second;
        if (differs == negated_) {
            outcome = true;
            continue;
        }
        outcome = false;
        break;
    }
    return outcome;
}

// An empty group bound to the engine that keeps the tested values.
ConditionGroup::ConditionGroup(DependencyEngine* engine) : engine_(engine) {}

// Parses a Condition element's text and reads its terms.
void ConditionGroup::Load(const std::wstring& xml)
{
    MsXmlWrapper parsed(xml, false);
    LoadElement(plat::xml::rootElement(loadedDocument(parsed)));
}

// One term per child element, each tested variable registered with the engine.
void ConditionGroup::LoadElement(xmlNode* condition)
{
    terms_.clear();
    if (!plat::xml::isElementNamed(condition, "Condition"))
        return;
    terms_.reserve(DependencyXml::CountChildElements(condition));
    for (xmlNode* child : plat::xml::childElements(condition)) {
        std::wstring name = NameOf(child);
        if (engine_ != nullptr)
            engine_->RegisterVariable(name);
        terms_.emplace_back(std::move(name), DependencyXml::AttributesOf(child));
    }
}

// Takes the other list's rules.
RuleList::RuleList(RuleList&&) noexcept = default;

// Deletes the rules.
RuleList::~RuleList() = default;

// Makes room for that many rules.
void RuleList::Reserve(std::size_t rules)
{
    rules_.reserve(rules);
}

// Appends a rule after the others.
void RuleList::Append(std::unique_ptr<IDependencyType> rule)
{
    rules_.push_back(std::move(rule));
}

// One result element for a single rule, a results element around one per rule otherwise.
bool RuleList::Resolve(std::wstring& answer)
{
    answer.clear();
    std::wstring accumulated;
    for (const auto& rule : rules_) {
        if (!rule->Evaluate())
            continue;
        std::wstring item;
        DependencyXml::SetTag(item, L"type", rule->GetResultType());
        std::wstring value;
        if (rule->GetValue(value))
            DependencyXml::SetTag(item, L"value", value);
        DependencyXml::SetTag(answer, L"result", item);
        if (rules_.size() <= 1)
            return true;
        accumulated += answer;
    }
    if (accumulated.empty())
        return false;
    answer.clear();
    DependencyXml::SetTag(answer, L"results", accumulated);
    return true;
}

// Three empty tables.
DependencyEngine::DependencyEngine() = default;

// Deletes the rules with the tables.
DependencyEngine::~DependencyEngine()
{
    Clear();
}

// Deletes every rule list and forgets the titled entries of the last document.
void DependencyEngine::Clear()
{
    rules_.clear();
    titled_.clear();
}

// Forgets every tested variable and its value.
void DependencyEngine::ClearVariables()
{
    variables_.clear();
}

// Rebuilds the rules from "//root/Dependencies" and the tested values from the values subtree.
void DependencyEngine::LoadDependencies(const std::wstring& document, const std::wstring& valuesPath)
{
    // The old rules go first, so the parse reuses their memory.
    Clear();
    LoadDependencies(MsXmlWrapper(document, false), valuesPath);
}

// Loads the rules of a parsed document and the values below valuesPath.
void DependencyEngine::LoadDependencies(const MsXmlWrapper& xml, const std::wstring& valuesPath)
{
    Clear();
    xmlDoc* doc = loadedDocument(xml);
    xmlNode* dependencies = doc ? plat::xml::selectSingle(doc, "//root/Dependencies") : nullptr;
    if (dependencies == nullptr)
        return;
    std::string title;
    for (xmlNode* entry : plat::xml::childElements(dependencies)) {
        std::wstring name = NameOf(entry);
        if (plat::xml::attribute(entry, "TITLE", title))
            AddTitledEntry(name, entry);
        RuleList list;
        list.Reserve(DependencyXml::CountChildElements(entry));
        for (xmlNode* element : plat::xml::childElements(entry)) {
            std::unique_ptr<IDependencyType> rule = CreateRuleFor(element);
            rule->LoadElement(element);
            list.Append(std::move(rule));
        }
        if (list.GetRules().empty())
            continue;
        std::wstring key = name == L"Swap" ? list.GetRules().front()->GetKey() : std::move(name);
        rules_.emplace(std::move(key), std::move(list));
    }
    LoadValues(doc, valuesPath);
}

// Keeps an entry's text unless the first entry of its name has the same text.
void DependencyEngine::AddTitledEntry(const std::wstring& name, xmlNode* entry)
{
    TitledEntry titled{XmlOf(entry), {name}};
    auto first = titled_.lower_bound(name);
    if (first != titled_.end() && first->first == name && first->second.xml == titled.xml)
        return;
    for (xmlNode* rule : plat::xml::childElements(entry)) {
        titled.names.push_back(NameOf(rule));
        for (xmlNode* child : plat::xml::childElements(rule))
            titled.names.push_back(NameOf(child));
    }
    titled_.emplace(name, std::move(titled));
}

// Sets each tested variable from the last element of its name in the values subtree.
void DependencyEngine::LoadValues(xmlDoc* document, const std::wstring& valuesPath)
{
    if (xmlNode* values = plat::xml::selectSingle(document, plat::toUtf8(L"//" + valuesPath))) {
        std::wstring name;
        std::string text;
        BuildDependencyXml(values, name, text);
    }
}

// Children first, then the node itself when a rule tests it.
void DependencyEngine::BuildDependencyXml(xmlNode* node, std::wstring& name, std::string& text)
{
    for (xmlNode* child : plat::xml::childElements(node))
        BuildDependencyXml(child, name, text);
    DependencyXml::NameInto(node, name);
    auto variable = variables_.find(name);
    if (variable == variables_.end())
        return;
    DependencyValue& value = variable->second;
    value.element = variable->first;
    DependencyXml::AttributesInto(node, value.attributes);
    text = '<';
    text += plat::xml::nameOf(node);
    text += ' ';
    for (const auto& [attributeName, attribute] : value.attributes) {
        text += attributeName;
        text += '=';
        appendQuoted(text, attribute);
        text += ' ';
    }
    text += "/>";
    DependencyXml::AssignWide(value.text, text);
}

// Whether any rule list is stored for the entity.
bool DependencyEngine::HasRules(const std::wstring& entity) const
{
    return rules_.find(entity) != rules_.end();
}

// Adds the variables tested by the entity's rules that the list does not hold yet.
void DependencyEngine::GetConditionVariables(const std::wstring& entity, std::list<std::wstring>& names) const
{
    auto [first, last] = rules_.equal_range(entity);
    for (auto it = first; it != last; ++it)
        for (const auto& rule : it->second.GetRules())
            rule->CollectVariables(names);
}

// Takes the page's current values, then answers every rule list of the entity.
bool DependencyEngine::Resolve(const std::wstring& entity, const std::wstring& condition,
                               std::wstring& answer)
{
    MsXmlWrapper xml(condition, false);
    xmlDoc* doc = loadedDocument(xml);
    if (xmlNode* current = doc ? plat::xml::selectSingle(doc, "//condition") : nullptr) {
        std::wstring name;
        for (xmlNode* child : plat::xml::childElements(current)) {
            DependencyXml::NameInto(child, name);
            auto variable = variables_.find(name);
            if (variable == variables_.end())
                continue;
            setValue(variable->second, variable->first, child, plat::xml::serializeNode(child));
        }
    }
    auto [first, last] = rules_.equal_range(entity);
    const auto lists = std::distance(first, last);
    bool result = true;
    std::wstring accumulated;
    for (auto it = first; it != last; ++it) {
        std::wstring part;
        result = it->second.Resolve(part) && result;
        accumulated += part;
    }
    if (lists > 1)
        DependencyXml::SetTag(answer, L"results", accumulated);
    else
        answer = accumulated;
    return result;
}

// Adds, by first position, every titled entry whose first three levels name the element.
bool DependencyEngine::FindTitledEntries(const std::wstring& name, std::map<std::wstring, int>& entries) const
{
    int position = 0;
    for (const auto& [entry, titled] : titled_) {
        if (entries.find(entry) == entries.end())
            for (const std::wstring& level : titled.names)
                if (level == name) {
                    entries.emplace(entry, position);
                    break;
                }
        ++position;
    }
    return false;
}

// The XML text of the titled entry of that name at that position; empty when there is none.
std::wstring DependencyEngine::GetTitledEntryXml(const std::wstring& entry, int position) const
{
    int at = 0;
    for (const auto& [name, titled] : titled_) {
        if (at == position && name == entry)
            return titled.xml;
        ++at;
    }
    return {};
}

// Adds the variable with no value, or empties the value it has (keeping its storage).
void DependencyEngine::RegisterVariable(const std::wstring& name)
{
    DependencyValue& value = variables_[name];
    value.text.clear();
    value.element.clear();
    value.attributes.clear();
}

// True when one group has all its terms true; a group without terms is false.
bool DependencyEngine::EvaluateCondition(const ConditionGroupList& groups) const
{
    for (const auto& group : groups) {
        const auto& terms = group.GetTerms();
        if (terms.empty())
            continue;
        bool all = true;
        for (const auto& term : terms)
            if (!term.Evaluate(GetVariable(term.GetVariable()))) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

// The rule kind named by a rule element, compared without case; any other name is a generic rule.
std::unique_ptr<IDependencyType> DependencyEngine::CreateRule(const std::wstring& name)
{
    return makeRule(this, kindOf(std::wstring_view(name)), [&name] { return name; });
}

// An ASCII name is compared in its UTF-8 bytes; the wide name is made only for a generic rule.
std::unique_ptr<IDependencyType> DependencyEngine::CreateRuleFor(const xmlNode* element)
{
    const std::string name = plat::xml::nameOf(element);
    if (!DependencyXml::IsAscii(name))
        return CreateRule(plat::fromUtf8(name));
    return makeRule(this, kindOf(std::string_view(name)), [&name] { return plat::fromUtf8(name); });
}

// The variable's current state; the empty state when the table lacks the name.
const DependencyValue& DependencyEngine::GetVariable(const std::wstring& name) const
{
    static const DependencyValue none;
    auto found = variables_.find(name);
    return found == variables_.end() ? none : found->second;
}
