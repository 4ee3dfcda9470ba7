// An SNMP request or response: its type, error status and index, and its bindings.
#pragma once

#include "deviceio/SSNMPVarBindList.h"

namespace VeltorFramework::SNMPSDK2 {

class SSNMPPDU {
public:
    enum Type : int { kNone = 0, kGet = 1, kGetNext = 2, kResponse = 3 };

    explicit SSNMPPDU(int type = kNone) : type_(type) {}

    int getType() const { return type_; }
    void setType(int type) { type_ = type; }
    int getErrorStatus() const { return errorStatus_; }
    int getErrorIndex() const { return errorIndex_; }
    void setError(int status, int index)
    {
        errorStatus_ = status;
        errorIndex_ = index;
    }
    SSNMPVarBindList& getVarBindList() { return binds_; }
    const SSNMPVarBindList& getVarBindList() const { return binds_; }

private:
    int type_;
    int errorStatus_ = 0;
    int errorIndex_ = 0;
    SSNMPVarBindList binds_;
};

} // namespace VeltorFramework::SNMPSDK2
