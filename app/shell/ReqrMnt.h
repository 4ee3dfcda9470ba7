// One requirement of a requirement set: the check to run, its parameter, inversion and operator.
#pragma once

#include <string>

#include "IXmlNode.h"

class ReqrMnt : public IXmlNode {
public:
    ReqrMnt();
    // Loads the attributes of a "reqmnt" element; false when the text does not parse or has none.
    bool Load(const std::wstring& xml) override;

    const std::wstring& GetType() const { return type_; }
    const std::wstring& GetParam() const { return param_; }
    bool GetInvert() const { return invert_; }
    const std::wstring& GetOperator() const { return operator_; }

private:
    std::wstring type_;
    std::wstring param_;
    bool invert_;
    std::wstring operator_;
};
