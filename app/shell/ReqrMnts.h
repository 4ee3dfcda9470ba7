// A named requirement set, loaded from a "reqmnts" element.
#pragma once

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

    const std::wstring& GetId() const { return id_; }
    const std::vector<std::unique_ptr<ReqrMnt>>& GetItems() const { return items_; }

private:
    std::vector<std::unique_ptr<ReqrMnt>> items_;
    std::wstring id_;
};
