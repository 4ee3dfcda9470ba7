#include "settings/IDependencyType.h"

#include <algorithm>
#include <strings.h>

#include "common/MsXmlWrapper.h"

#include "DependencyXml.h"
#include "plat/text.h"

// A rule without conditions, bound to the engine; its element is found by its exact name.
IDependencyType::IDependencyType(DependencyEngine* engine, const std::wstring& path)
    : engine_(engine), path_(plat::toUtf8(path))
{
}

// The same with the name in UTF-8.
IDependencyType::IDependencyType(DependencyEngine* engine, std::string path)
    : engine_(engine), path_(std::move(path))
{
}

// Deletes the condition groups.
IDependencyType::~IDependencyType() = default;

// A rule without conditions holds; otherwise one of its groups must.
bool IDependencyType::Evaluate()
{
    outcome_ = groups_.empty() || (engine_ != nullptr && engine_->EvaluateCondition(groups_));
    return true;
}

// The kinds without a value always apply.
bool IDependencyType::IsActive()
{
    return true;
}

// The kinds without a value write the empty text.
bool IDependencyType::GetValue(std::wstring& value)
{
    value.clear();
    return false;
}

// Parses the rule element's text and reads it; a text that does not parse leaves no conditions.
void IDependencyType::Load(const std::wstring& xml)
{
    MsXmlWrapper parsed(xml, false);
    LoadElement(plat::xml::rootElement(parsed.IsLoaded() ? parsed.GetDocument().get() : nullptr));
}

// Reads the Condition and Value children of the first element named as the kind's path.
void IDependencyType::LoadElement(xmlNode* rule)
{
    groups_.clear();
    BeginValues();
    if (xmlNode* top = DependencyXml::FindElement(rule, path_)) {
        groups_.reserve(DependencyXml::CountChildElements(top));
        for (xmlNode* child : plat::xml::childElements(top)) {
            const std::string name = plat::xml::nameOf(child);
            if (plat::equalsNoCaseAscii(name, "Condition")) {
                groups_.emplace_back(engine_);
                groups_.back().LoadElement(child);
            } else if (plat::equalsNoCaseAscii(name, "Value")) {
                ReadValue(child);
            }
        }
    }
    EndValues();
}

// Appends the variables of every term, each name once.
void IDependencyType::CollectVariables(std::list<std::wstring>& names)
{
    for (const auto& group : groups_)
        for (const auto& term : group.GetTerms())
            if (std::find(names.begin(), names.end(), term.GetVariable()) == names.end())
                names.push_back(term.GetVariable());
}

// Only a swap rule has a key.
std::wstring IDependencyType::GetKey()
{
    return {};
}

// A constraint rule with an empty value text.
Constraint::Constraint(DependencyEngine* engine) : IDependencyType(engine, "Constraint") {}

// Applies only while its conditions hold.
bool Constraint::IsActive()
{
    return outcome_;
}

// The Value element's text when the conditions hold; the caller's text unchanged otherwise.
bool Constraint::GetValue(std::wstring& value)
{
    if (outcome_)
        value = value_;
    return true;
}

// "Constraint" while the conditions hold, "Reverse_Constraint" otherwise.
std::wstring Constraint::GetResultType()
{
    return outcome_ ? L"Constraint" : L"Reverse_Constraint";
}

// The whole Value element; a later one replaces an earlier one.
void Constraint::ReadValue(xmlNode* value)
{
    value_ = DependencyXml::XmlOf(value);
}

// A disable rule.
DependencyDisable::DependencyDisable(DependencyEngine* engine) : IDependencyType(engine, "Disable") {}

// "Disable" while the conditions hold, "Enable" otherwise.
std::wstring DependencyDisable::GetResultType()
{
    return outcome_ ? L"Disable" : L"Enable";
}

// An enable rule.
DependencyEnable::DependencyEnable(DependencyEngine* engine) : IDependencyType(engine, "Enable") {}

// "Enable" while the conditions hold, "Disable" otherwise.
std::wstring DependencyEnable::GetResultType()
{
    return outcome_ ? L"Enable" : L"Disable";
}

// A hide rule.
DependencyHide::DependencyHide(DependencyEngine* engine) : IDependencyType(engine, "Hide") {}

// "Hide" while the conditions hold, "Show" otherwise.
std::wstring DependencyHide::GetResultType()
{
    return outcome_ ? L"Hide" : L"Show";
}

// A swap rule with no values yet.
DependencySwap::DependencySwap(DependencyEngine* engine)
    : IDependencyType(engine, "SwapRange"), values_(L"<Values></Values>")
{
}

// Applies only while its conditions hold.
bool DependencySwap::IsActive()
{
    return outcome_;
}

// The Values text while the conditions hold, the empty text otherwise.
bool DependencySwap::GetValue(std::wstring& value)
{
    value = outcome_ ? values_ : std::wstring();
    return true;
}

// Always "SwapRange".
std::wstring DependencySwap::GetResultType()
{
    return L"SwapRange";
}

// The swapped element name.
std::wstring DependencySwap::GetKey()
{
    return swapped_;
}

// Starts the Values text and forgets the swapped name.
void DependencySwap::BeginValues()
{
    swapped_.clear();
    values_ = L"<Values>";
}

// Takes the swapped name from the first Value whose first child has text, and keeps every Value.
void DependencySwap::ReadValue(xmlNode* value)
{
    if (swapped_.empty() && value->children != nullptr)
        swapped_ = plat::fromUtf8(plat::xml::textOf(value->children));
    values_ += DependencyXml::XmlOf(value);
}

// Closes the Values text.
void DependencySwap::EndValues()
{
    values_ += L"</Values>";
}

// A rule named by the device, answering its name or its name with "_Reverse".
DependencyGenric::DependencyGenric(DependencyEngine* engine, const std::wstring& name)
    : IDependencyType(engine, name), name_(name)
{
}

// The rule's name while the conditions hold, the reverse name otherwise.
std::wstring DependencyGenric::GetResultType()
{
    return outcome_ ? name_ : name_ + L"_Reverse";
}
