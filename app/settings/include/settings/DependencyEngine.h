// The dependency rules of a settings document: which settings a rule controls, which settings its
// conditions test, the current value of every tested setting, and what the rules say for them.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/MsXmlWrapper.h"

class DependencyEngine;
class IDependencyType;

// Attribute names and texts in UTF-8, ordered by name.
using DependencyAttributes = std::vector<std::pair<std::string, std::string>>;

// The current state of one tested setting: its value text (an element's XML text, empty while the
// setting has no value) and that element's name and attributes as the text parses.
struct DependencyValue {
    std::wstring text;
    std::wstring element;
    DependencyAttributes attributes;
};

// One child element of a Condition element: the setting it tests and the attributes it expects.
class ConditionTerm {
public:
    ConditionTerm(std::wstring variable, DependencyAttributes expected);

    // Whether the term holds for a value text wrapped as "<Condition>" + text + "</Condition>".
    bool Evaluate(const std::wstring& wrappedValue) const;
    // Whether the term holds for a setting's current state.
    bool Evaluate(const DependencyValue& value) const;
    const std::wstring& GetVariable() const { return variable_; }

private:
    bool Matches(const DependencyAttributes& current) const;

    std::wstring variable_;
    DependencyAttributes expected_;
    bool negated_ = false;
};

// One Condition element of a rule: true when all its terms are.
class ConditionGroup {
public:
    explicit ConditionGroup(DependencyEngine* engine);
    ConditionGroup(const ConditionGroup&) = delete;
    ConditionGroup& operator=(const ConditionGroup&) = delete;
    ConditionGroup(ConditionGroup&&) noexcept = default;
    ConditionGroup& operator=(ConditionGroup&&) noexcept = default;

    // Reads the terms from the XML text of a Condition element.
    void Load(const std::wstring& xml);
    // Reads the terms from a Condition element of a parsed document.
    void LoadElement(xmlNode* condition);
    const std::vector<ConditionTerm>& GetTerms() const { return terms_; }

private:
    std::vector<ConditionTerm> terms_;
    DependencyEngine* engine_;
};

using ConditionGroupList = std::vector<ConditionGroup>;

// The rules of one dependency entry, in the order of their elements.
class RuleList {
public:
    RuleList() = default;
    RuleList(const RuleList&) = delete;
    RuleList& operator=(const RuleList&) = delete;
    RuleList(RuleList&&) noexcept;
    ~RuleList();

    // Makes room for that many rules.
    void Reserve(std::size_t rules);
    void Append(std::unique_ptr<IDependencyType> rule);
    // Evaluates every rule and writes their answer; false when nothing was written.
    bool Resolve(std::wstring& answer);
    const std::vector<std::unique_ptr<IDependencyType>>& GetRules() const { return rules_; }

private:
    std::vector<std::unique_ptr<IDependencyType>> rules_;
};

class DependencyEngine {
public:
    DependencyEngine();
    ~DependencyEngine();
    DependencyEngine(const DependencyEngine&) = delete;
    DependencyEngine& operator=(const DependencyEngine&) = delete;

    void Clear();
    void ClearVariables();
    void LoadDependencies(const std::wstring& document, const std::wstring& valuesPath);
    // The same load from a document already parsed.
    void LoadDependencies(const MsXmlWrapper& document, const std::wstring& valuesPath);
    bool HasRules(const std::wstring& entity) const;
    void GetConditionVariables(const std::wstring& entity, std::list<std::wstring>& names) const;
    bool Resolve(const std::wstring& entity, const std::wstring& condition, std::wstring& answer);
    bool FindTitledEntries(const std::wstring& name, std::map<std::wstring, int>& entries) const;
    std::wstring GetTitledEntryXml(const std::wstring& entry, int position) const;
    void RegisterVariable(const std::wstring& name);
    bool EvaluateCondition(const ConditionGroupList& groups) const;
    std::unique_ptr<IDependencyType> CreateRule(const std::wstring& name);

    // The current state of a variable; an empty state for a name the table lacks.
    const DependencyValue& GetVariable(const std::wstring& name) const;

private:
    // A titled entry: its XML text and the names of its first three element levels.
    struct TitledEntry {
        std::wstring xml;
        std::list<std::wstring> names;
    };

    void AddTitledEntry(const std::wstring& name, xmlNode* entry);
    void LoadValues(xmlDoc* document, const std::wstring& valuesPath);
    // `name` and `text` are scratch space that the walk reuses.
    void BuildDependencyXml(xmlNode* node, std::wstring& name, std::string& text);
    // The rule of a rule element, as CreateRule makes it for the element's name.
    std::unique_ptr<IDependencyType> CreateRuleFor(const xmlNode* element);

    std::unordered_map<std::wstring, DependencyValue> variables_;
    std::multimap<std::wstring, TitledEntry> titled_;
    std::multimap<std::wstring, RuleList> rules_;
};
