// What to read of one object: its identifier text and the kind of value wanted.
#pragma once

#include <string>

namespace VeltorFramework::SNMPSDK {

class SSNMPOidDesc {
public:
    enum Kind : int { kText = 0, kBytes = 1, kInteger = 2 };

    SSNMPOidDesc(std::wstring oid, int kind) : name_(std::move(oid)), kind_(kind) {}
    const std::wstring& getName() const { return name_; }
    int getKind() const { return kind_; }

private:
    std::wstring name_;
    int kind_;
};

} // namespace VeltorFramework::SNMPSDK
