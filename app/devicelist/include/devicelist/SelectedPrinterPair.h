// The device list's selected entry, kept as two copies.
#pragma once

#include "devicelist/PrinterInfo.h"

class SelectedPrinterPair {
public:
    // Makes the entry the selected one (both copies).
    void Assign(const PrinterInfo& entry);

    PrinterInfo first;
    PrinterInfo second;
};
