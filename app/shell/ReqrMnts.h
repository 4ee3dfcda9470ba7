// A named requirement set, loaded from a "reqmnts" element.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IXmlNode.h"
#include "ReqrMnt.h"

class ReqrMnts : public IXmlNode {
public:
    ReqrMnts() = default;
    ~ReqrMnts() override;
    ReqrMnts(const ReqrMnts&) = delete;
    ReqrMnts& operator=(const ReqrMnts&) = delete;

    // Takes the set's id and one requirement per "/reqmnts/reqmnt"; false when the text does not parse.
    bool Load(const std::wstring& xml) override;
    // Files a set under its id (replacing one of that id) for the first "/reqmntlist/reqmnts" of a
    // requirement list text and each following sibling; false when the text does not parse or has no
    // "reqmntlist".
    static bool LoadList(const std::wstring& text, std::map<std::wstring, std::unique_ptr<ReqrMnts>>& sets);

    const std::wstring& GetId() const { return id_; }
    const std::vector<std::unique_ptr<ReqrMnt>>& GetItems() const { return items_; }

private:
    std::vector<std::unique_ptr<ReqrMnt>> items_;
    std::wstring id_;
};
