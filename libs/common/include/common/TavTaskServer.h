// The device-task server's own interface, from which a task manager is asked.
#pragma once

#include "plat/com.h"

struct ITavTaskServer : IUnknown {
    static constexpr IID iid = plat::com::guid("{DA0C8345-C7BF-4094-92F1-9B7316AE495B}");
    // The server's first request, which the suite does not make.
    virtual HRESULT Reserved3() = 0;
    // The server's task manager (reserved 0, riid IID of ITavTaskManager).
    virtual HRESULT GetTaskManager(ULONG reserved, REFIID riid, void** object) = 0;

protected:
    ~ITavTaskServer() = default;
};
