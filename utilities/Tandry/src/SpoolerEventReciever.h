// The spooler companion's callback class CLSID_CTandry: one spooler notification (a printer change)
// or one status notification of the device-task server, handled under the spooler-check lock, then
// the program is told to quit. Each live object holds one module lock.
#pragma once

#include "common/CriticalSection.h"
#include "common/TavTaskNotifyCallback.h"

inline constexpr CLSID CLSID_CTandry = plat::com::guid("{04163DC3-4FA8-4A95-820D-03413E562633}");

class SpoolerEventReciever : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    SpoolerEventReciever();
    ~SpoolerEventReciever() override;

    // A spooler task's printer change (0x1 added, 0x2 set, 0x4 deleted, 0x20000000 driver set): the
    // main program is started when the printer list changed. S_OK always; a task whose monitor or
    // data cannot be read changes nothing and posts no quit.
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override;
    // The registration monitors get the status's upper 16 bits. S_OK.
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override;

    // The "/udl" argument of the change flags: add before delete, else a change; empty for none.
    static std::wstring LaunchArgument(ULONG flags);
};

// The process's spooler-check lock, held by a notification and by the self check.
CriticalSection& SpoolerCheckLock();
