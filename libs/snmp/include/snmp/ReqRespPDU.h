// A request or response PDU: its bindings, type, request id, error status and error index.
#pragma once

#include "snmp/VarBind.h"

#include <vector>

namespace snmp {

class Codec;
class SNMPManager;

enum EnumPDUType : int {
    SNMP_PDU_GET = 160,
    SNMP_PDU_GETNEXT = 161,
    SNMP_PDU_RESPONSE = 162,
    SNMP_PDU_SET = 163,
};

class ReqRespPDU {
public:
    ReqRespPDU() = default;
    ReqRespPDU(const ReqRespPDU&) = default;
    ReqRespPDU(const VarBind* list, int count);
    ReqRespPDU& operator=(const ReqRespPDU&) = default;

    // Replaces the bindings with copies; -9 and no change for no bindings or an invalid one.
    int setVarBindList(const VarBind* list, int count);
    VarBind* getVarBindList() { return binds_.empty() ? nullptr : binds_.data(); }
    int getVarBindCount() const { return static_cast<int>(binds_.size()); }
    // The binding at the position (below the count).
    VarBind& getVarBind(unsigned index) { return binds_.at(index); }
    const VarBind& getVarBind(unsigned index) const { return binds_.at(index); }
    int setVarBind(unsigned index, const VarBind& bind);
    int addVarBind(const VarBind& bind);
    int deleteVarBind(unsigned index);
    int isValid() const;

    EnumPDUType getPDUType() const { return type_; }
    int getRequestId() const { return requestId_; }
    int getErrorStatus() const { return errorStatus_; }
    int getErrorIndex() const { return errorIndex_; }

private:
    friend class Codec;
    friend class SNMPManager;
    int setPDUType(EnumPDUType type);
    void setRequestId(int id) { requestId_ = id; }
    void setErrorStatus(int status) { errorStatus_ = status; }
    void setErrorIndex(int index) { errorIndex_ = index; }

    std::vector<VarBind> binds_;
    EnumPDUType type_ = static_cast<EnumPDUType>(0);
    int requestId_ = 0;
    int errorStatus_ = 0;
    int errorIndex_ = 0;
};

} // namespace snmp
