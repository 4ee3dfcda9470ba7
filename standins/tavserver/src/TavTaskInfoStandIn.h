// One task of the in-process stand-in server, as its task object.
#pragma once

#include <memory>

#include "common/TavTaskInfo.h"
#include "tavserver/TavTaskTable.h"

class TavTaskInfoStandIn : public plat::com::ComObject<ITavTaskInfo> {
public:
    TavTaskInfoStandIn(std::shared_ptr<TavTaskTable> table, ULONG taskId, std::uint32_t caller)
        : table_(std::move(table)), id_(taskId), caller_(caller)
    {
    }
    HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize) override;
    HRESULT SetMonitor(ULONG recordSize, const BYTE* record) override;
    HRESULT GetData(ULONG bufferSize, BYTE* buffer, ULONG* dataSize) override;
    HRESULT Start() override { return table_->Start(caller_, id_); }
    HRESULT Stop() override { return table_->Stop(caller_, id_); }
    HRESULT Save() override { return table_->Save(caller_, id_); }

private:
    using Getter = HRESULT (TavTaskTable::*)(std::uint32_t, ULONG, std::vector<BYTE>&);
    HRESULT copyOut(Getter get, ULONG bufferSize, BYTE* buffer, ULONG* size);

    std::shared_ptr<TavTaskTable> table_;
    ULONG id_;
    std::uint32_t caller_;
};
