// The dependency rules: one object per rule element of a dependency entry. Each kind reads its
// Condition elements (and, for two kinds, its Value elements) and answers a result type.
#pragma once

#include <libxml/tree.h>

#include <list>
#include <string>

#include "settings/DependencyEngine.h"

class IDependencyType {
public:
    virtual ~IDependencyType();

    // Evaluates the conditions and keeps the outcome; always true.
    virtual bool Evaluate();
    // Whether the rule's effect applies; the kinds without a value always apply.
    virtual bool IsActive();
    // Writes the rule's value into `value`; false for the kinds without a value.
    virtual bool GetValue(std::wstring& value);
    // Reads the rule from the XML text of its rule element.
    virtual void Load(const std::wstring& xml);
    virtual std::wstring GetResultType() = 0;
    virtual void CollectVariables(std::list<std::wstring>& names);
    // The key under which a "Swap" entry is stored.
    virtual std::wstring GetKey();

    // Reads the rule from its rule element in a parsed document.
    void LoadElement(xmlNode* rule);

protected:
    // A rule whose element is selected by the exact name `path`.
    IDependencyType(DependencyEngine* engine, const std::wstring& path);
    // The same with the name in UTF-8.
    IDependencyType(DependencyEngine* engine, std::string path);
    // Called before the children are read, and once for every Value child.
    virtual void BeginValues() {}
    virtual void ReadValue(xmlNode* value) { (void)value; }
    virtual void EndValues() {}

    ConditionGroupList groups_;
    bool outcome_ = false;
    DependencyEngine* engine_;

private:
    std::string path_;
};

class Constraint : public IDependencyType {
public:
    explicit Constraint(DependencyEngine* engine);
    bool IsActive() override;
    bool GetValue(std::wstring& value) override;
    std::wstring GetResultType() override;

protected:
    void ReadValue(xmlNode* value) override;

private:
    std::wstring value_;
};

class DependencyDisable : public IDependencyType {
public:
    explicit DependencyDisable(DependencyEngine* engine);
    std::wstring GetResultType() override;
};

class DependencyEnable : public IDependencyType {
public:
    explicit DependencyEnable(DependencyEngine* engine);
    std::wstring GetResultType() override;
};

class DependencyHide : public IDependencyType {
public:
    explicit DependencyHide(DependencyEngine* engine);
    std::wstring GetResultType() override;
};

class DependencySwap : public IDependencyType {
public:
    explicit DependencySwap(DependencyEngine* engine);
    bool IsActive() override;
    bool GetValue(std::wstring& value) override;
    std::wstring GetResultType() override;
    std::wstring GetKey() override;

protected:
    void BeginValues() override;
    void ReadValue(xmlNode* value) override;
    void EndValues() override;

private:
    std::wstring swapped_;
    std::wstring values_;
};

class DependencyGenric : public IDependencyType {
public:
    DependencyGenric(DependencyEngine* engine, const std::wstring& name);
    std::wstring GetResultType() override;

private:
    std::wstring name_;
};
