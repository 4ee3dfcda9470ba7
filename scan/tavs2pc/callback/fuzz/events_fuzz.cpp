// Fuzzes the intake of a device event: the first 8 bytes are the event data, the rest the
// monitor record, through both callbacks.
#include "TavTaskNotifyCallback.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A task object over the fuzzer's bytes.
class BytesTask : public plat::com::ComObject<ITavTaskInfo> {
public:
    BytesTask(const uint8_t* data, size_t size) : data_(data, data + std::min<size_t>(size, 8))
    {
        if (size > 8)
            record_.assign(data + 8, data + size);
    }
    HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* size) override
    {
        *size = static_cast<ULONG>(record_.size());
        if (record_.size() > bufferSize)
            return static_cast<HRESULT>(0x8007007A);
        if (!record_.empty())
            std::memcpy(buffer, record_.data(), record_.size());
        return S_OK;
    }
    HRESULT SetMonitor(ULONG, const BYTE*) override { return E_NOTIMPL; }
    HRESULT GetData(ULONG bufferSize, BYTE* buffer, ULONG* size) override
    {
        *size = static_cast<ULONG>(data_.size());
        if (!data_.empty())
            std::memcpy(buffer, data_.data(), std::min<size_t>(bufferSize, data_.size()));
        return S_OK;
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Save() override { return S_OK; }

private:
    std::vector<BYTE> data_;
    std::vector<BYTE> record_;
};

} // namespace

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto task = plat::com::makeObject<BytesTask>(data, size);
    auto cb = plat::com::makeObject<CTavTaskNotifyCallback>();
    cb->OnEventNotify(1, 0, task.get());
    cb->OnStatusNotify(1, size ? 0x30000u | data[0] : 0x30000u, task.get());
    return 0;
}
