#include "TavNotifyLog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/TavRecordReader.h"

namespace {

// The task's event data in hexadecimal, or why it could not be read.
std::string dataOf(ITavTaskInfo* task)
{
    BYTE data[8] = {};
    ULONG size = 0;
    const HRESULT hr = task->GetData(sizeof data, data, &size);
    char text[32];
    if (FAILED(hr)) {
        std::snprintf(text, sizeof text, "unread 0x%08X", static_cast<unsigned>(hr));
        return text;
    }
    std::string hex;
    for (ULONG i = 0; i < size; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        hex += text;
    }
    return hex;
}

// "none", or the record's size, monitor type and event data, or why it could not be read.
std::string describe(ITavTaskInfo* task)
{
    if (task == nullptr)
        return "none";
    std::vector<BYTE> record(4096);
    ULONG size = 0;
    const HRESULT hr = task->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size);
    char text[64];
    if (FAILED(hr)) {
        std::snprintf(text, sizeof text, "unread 0x%08X", static_cast<unsigned>(hr));
        return text;
    }
    const std::uint32_t type = TavRecordReader(record.data(), size).U32(4).value_or(0);
    std::snprintf(text, sizeof text, "%u bytes type 0x%X", static_cast<unsigned>(size),
                  static_cast<unsigned>(type));
    return std::string(text) + " data=" + dataOf(task);
}

} // namespace

// Logs an event.
HRESULT TavNotifyLog::OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task)
{
    write(ending_ ? "Ending OnEventNotify" : "OnEventNotify", taskId, data, task);
    return ending_ ? CO_E_SERVER_STOPPING : S_OK;
}

// Logs a status.
HRESULT TavNotifyLog::OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task)
{
    write(ending_ ? "Ending OnStatusNotify" : "OnStatusNotify", taskId, status, task);
    return ending_ ? CO_E_SERVER_STOPPING : S_OK;
}

// One line, written at once.
void TavNotifyLog::write(const char* method, ULONG taskId, ULONG value, ITavTaskInfo* task)
{
    const std::string record = describe(task);
    std::lock_guard<std::mutex> l(lock_);
    out_ << method << " task=" << taskId << " value=" << value << " record=" << record << std::endl;
}
