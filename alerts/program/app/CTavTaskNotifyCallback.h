// The alert program's callback object behind CLSID_QVRAlert: a task event becomes alert windows,
// the alert list, stored device states, history records, a balloon or an e-mail run; a status
// drops a device or ends the program.
#pragma once

#include "common/TavTaskNotifyCallback.h"

namespace Alert {

class CTavTaskNotifyCallback : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    HRESULT OnEventNotify(ULONG ulTaskID, ULONG ulData, ITavTaskInfo* task) override;
    HRESULT OnStatusNotify(ULONG ulTaskID, ULONG ulStatus, ITavTaskInfo* task) override;
};

// Whether the settings want alerts of the kind (1 warning, 2 error).
bool IsAlertEnabled(int kind);

} // namespace Alert
