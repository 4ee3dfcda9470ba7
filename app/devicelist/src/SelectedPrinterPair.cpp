#include "devicelist/SelectedPrinterPair.h"

// Makes the entry the selected one: both copies.
void SelectedPrinterPair::Assign(const PrinterInfo& entry)
{
    first = entry;
    second = entry;
}
