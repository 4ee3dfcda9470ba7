// Folds entries that stand for one device (one USB port, one address) into one, ordered by key.
#pragma once

#include <vector>

#include "devicelist/PrinterInfo.h"

class MergeDuplicatePrinters {
public:
    // The process-wide merge object.
    static MergeDuplicatePrinters& Instance();

    // The merged list in ascending key order (port name, or address; a network entry without an
    // address keeps its own place under its printer name).
    std::vector<PrinterInfo> operator()(const std::vector<PrinterInfo>& list) const;
};
