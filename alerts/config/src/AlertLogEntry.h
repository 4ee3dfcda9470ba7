// One alert to be stored in the history.
#pragma once

#include <string>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"

struct AlertLogEntry {
    bool toner = false;
    ERRORTYPE errorType = ALERT_OTHER;
    std::wstring message;
    // Local time of the alert, "%04d-%02d-%02d %02d:%02d:%02d".
    std::wstring timestamp;
    std::wstring modelName;
    std::wstring ipOrPort;
};
